// The layout of a FAT12 or FAT16 volume: where the FATs, the root directory
// and the clusters lie, from the figures of a BIOS parameter block.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint32_t directory_slot_size = 32;

struct FatGeometry {
    std::uint32_t bytes_per_sector = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t reserved_sectors = 0;
    std::uint32_t fat_count = 0;
    std::uint32_t root_entries = 0;
    std::uint32_t sectors_per_fat = 0;
    std::uint64_t total_sectors = 0;
    std::uint8_t media = 0;
    // The track layout through which DOS finds a sector on the medium; only
    // images that keep their sectors by track need it. 0 when unknown.
    std::uint32_t sectors_per_track = 0;
    std::uint32_t heads = 0;

    [[nodiscard]] std::uint64_t root_first_sector() const;
    [[nodiscard]] std::uint64_t root_sectors() const;
    [[nodiscard]] std::uint64_t first_data_sector() const;
    // Clusters 2 .. cluster_count() + 1 hold data.
    [[nodiscard]] std::uint64_t cluster_count() const;
    [[nodiscard]] bool twelve_bit() const;
    // The bytes at the head of a FAT that hold entries 0 .. cluster_count() + 1.
    [[nodiscard]] std::uint64_t fat_bytes_used() const;
    // Boot area, FATs and root directory: what must be readable.
    [[nodiscard]] std::uint64_t system_area_bytes() const;
};

// Whether the figures describe a FAT12 or FAT16 volume that can be read: a
// sector of 128 to 4096 bytes and a cluster of 1 to 128 sectors (powers of
// two), at least one reserved sector, FAT and root entry, a known media byte,
// room for the system area, fewer than 65525 clusters and FATs large enough
// to hold an entry for each of them.
[[nodiscard]] bool is_readable(const FatGeometry& geometry);

}  // namespace host
