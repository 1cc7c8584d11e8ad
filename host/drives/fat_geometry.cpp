/*
 * Turns the figures of a BIOS parameter block into sector positions and cluster counts. Each sum
 * builds on the one before: the root follows the FATs, the data area follows the root, and the
 * cluster count decides the entry width. is_readable tests the plain figures and then those sums.
 */
#include "host/drives/fat_geometry.hpp"

namespace host {
namespace {

constexpr std::uint64_t fat12_cluster_limit = 4085;
constexpr std::uint64_t fat16_cluster_limit = 65525;

bool is_power_of_two_between(std::uint32_t value, std::uint32_t low, std::uint32_t high)
{
    // A power of two has one bit set, so clearing its lowest bit leaves 0.
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

bool is_known_media(std::uint8_t media)
{
    return media == 0xF0 || media >= 0xF8;
}

}  // namespace

std::uint64_t FatGeometry::root_first_sector() const
{
    return std::uint64_t{reserved_sectors} + std::uint64_t{fat_count} * sectors_per_fat;
}

std::uint64_t FatGeometry::root_sectors() const
{
    if (bytes_per_sector == 0) {
        return 0;
    }
    // Rounded up: 112 entries fill 7 sectors of 512 bytes, 113 take 8.
    return (std::uint64_t{root_entries} * directory_slot_size + bytes_per_sector - 1) / bytes_per_sector;
}

std::uint64_t FatGeometry::first_data_sector() const
{
    return root_first_sector() + root_sectors();
}

std::uint64_t FatGeometry::cluster_count() const
{
    // The subtraction below is unsigned and would wrap on a volume smaller than its system area.
    if (sectors_per_cluster == 0 || total_sectors < first_data_sector()) {
        return 0;
    }
    return (total_sectors - first_data_sector()) / sectors_per_cluster;
}

bool FatGeometry::twelve_bit() const
{
    return cluster_count() < fat12_cluster_limit;
}

std::uint64_t FatGeometry::fat_bytes_used() const
{
    const std::uint64_t entries = cluster_count() + 2;
    // A 12-bit entry takes a byte and a half, rounded up: 2849 entries need 4274 bytes.
    return twelve_bit() ? (entries * 3 + 1) / 2 : entries * 2;
}

std::uint64_t FatGeometry::system_area_bytes() const
{
    return first_data_sector() * bytes_per_sector;
}

bool is_readable(const FatGeometry& geometry)
{
    // The total is compared by itself because cluster_count() gives 0 for a volume too small,
    // which would pass the limit.
    return is_power_of_two_between(geometry.bytes_per_sector, 128, 4096) &&
           is_power_of_two_between(geometry.sectors_per_cluster, 1, 128) && geometry.reserved_sectors >= 1 &&
           geometry.fat_count >= 1 && geometry.root_entries >= 1 && geometry.sectors_per_fat >= 1 &&
           is_known_media(geometry.media) && geometry.total_sectors >= geometry.first_data_sector() &&
           geometry.cluster_count() < fat16_cluster_limit &&
           geometry.fat_bytes_used() <= std::uint64_t{geometry.sectors_per_fat} * geometry.bytes_per_sector;
}

}  // namespace host
