// The file allocation table of a volume, read for its free clusters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

// The head of the first FAT that holds the entries of every cluster, whole
// sectors of it.
[[nodiscard]] machine::DiskResult<std::vector<std::uint8_t>> read_used_fat(SectorSource& disk,
                                                                           const FatGeometry& geometry);

// The FAT entry of `cluster` (12 or 16 bits), nothing past the bytes given.
[[nodiscard]] std::optional<std::uint16_t> fat_entry(std::span<const std::uint8_t> fat, std::uint64_t cluster,
                                                     bool twelve_bit);

// The clusters 2 .. cluster_count() + 1 whose entry in the first FAT is 0.
// Reads only the sectors that hold those entries.
[[nodiscard]] machine::DiskResult<std::uint64_t> count_free_clusters(SectorSource& disk, const FatGeometry& geometry);

}  // namespace host
