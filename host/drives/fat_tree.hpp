// The whole tree of a FAT12 or FAT16 volume: the root directory as a search
// lists it, then every folder below it through its cluster chain in the
// first FAT, and a file's bytes through its own chain.
//
// Damage is the common case on old floppies, and never stops the walk: a
// chain that loops, leaves the clusters of the disk or runs into a free
// cluster; a folder whose clusters another folder holds already (one that
// points at itself, its parent, or another folder's clusters); a folder
// entry that points at the root; a cluster that is not a folder (its first
// slot is not "."); a cluster that cannot be read. Each gives what could be
// read and a note. Every directory cluster is read at most once, so the walk
// ends after at most as many cluster reads as the disk has clusters, and the
// bounds of machine/drive.hpp hold the entries and the depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

[[nodiscard]] machine::DiskResult<machine::DiskTree> walk_fat_tree(SectorSource& disk, const FatGeometry& geometry);

// The bytes of `file` (its locator is its first cluster), at most `most`,
// through `fat` (read_used_fat of fat_table.hpp); clusters that follow each
// other on the disk in one read.
[[nodiscard]] machine::DiskResult<machine::FileBytes> read_fat_file(SectorSource& disk, const FatGeometry& geometry,
                                                                    std::span<const std::uint8_t> fat,
                                                                    const machine::TreeEntry& file, std::size_t most);

}  // namespace host
