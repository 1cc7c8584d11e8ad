/*
 * Loads the head of the first FAT into memory and decodes 12-bit or 16-bit entries from it, so
 * free clusters are counted without touching the data area. The sectors are fetched one by one,
 * and the first fault ends the work and is handed up with its detail.
 */
#include "host/drives/fat_table.hpp"

#include <vector>

#include "machine/little_endian.hpp"

namespace host {

machine::DiskResult<std::vector<std::uint8_t>> read_used_fat(SectorSource& disk, const FatGeometry& geometry)
{
    const std::uint64_t sector = geometry.bytes_per_sector;
    // Divides by the sector size, so the geometry must have one other than 0, as is_readable
    // demands.
    const std::uint64_t sectors = (geometry.fat_bytes_used() + sector - 1) / sector;
    std::vector<std::uint8_t> fat(static_cast<std::size_t>(sectors * sector));
    const std::uint64_t start = std::uint64_t{geometry.reserved_sectors} * sector;
    for (std::uint64_t i = 0; i < sectors; ++i) {
        const auto piece =
            std::span(fat).subspan(static_cast<std::size_t>(i * sector), static_cast<std::size_t>(sector));
        if (const machine::DeviceFault fault = disk.read(start + i * sector, piece);
            fault != machine::DeviceFault::none) {
            return {{}, fault, disk.fault_detail()};
        }
    }
    return {std::move(fat)};
}

std::optional<std::uint16_t> fat_entry(std::span<const std::uint8_t> fat, std::uint64_t cluster, bool twelve_bit)
{
    if (!twelve_bit) {
        return machine::little_endian::read16(fat, static_cast<std::size_t>(cluster * 2));
    }
    // Two entries share three bytes: cluster 4 starts at byte 6 and takes the low 12 bits of its
    // pair, cluster 5 starts at byte 7 and takes the high 12.
    const auto pair = machine::little_endian::read16(fat, static_cast<std::size_t>(cluster + cluster / 2));
    if (!pair) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>((cluster % 2 == 0 ? *pair : *pair >> 4) & 0x0FFF);
}

machine::DiskResult<std::uint64_t> count_free_clusters(SectorSource& disk, const FatGeometry& geometry)
{
    const auto fat = read_used_fat(disk, geometry);
    if (!fat.ok()) {
        return {0, fat.fault, fat.detail};
    }
    std::uint64_t free = 0;
    const std::uint64_t last = geometry.cluster_count() + 1;
    for (std::uint64_t cluster = 2; cluster <= last; ++cluster) {
        // An entry past the bytes read is an empty optional, which does not equal 0 and so is not
        // counted.
        if (fat_entry(fat.value, cluster, geometry.twelve_bit()) == std::uint16_t{0}) {
            ++free;
        }
    }
    return {free};
}

}  // namespace host
