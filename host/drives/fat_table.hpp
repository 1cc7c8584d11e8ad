// The file allocation table of a volume, read for its free clusters.
#pragma once

#include <cstdint>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

// The clusters 2 .. cluster_count() + 1 whose entry in the first FAT is 0.
// Reads only the sectors that hold those entries.
[[nodiscard]] machine::DiskResult<std::uint64_t> count_free_clusters(SectorSource& disk, const FatGeometry& geometry);

}  // namespace host
