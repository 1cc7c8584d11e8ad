/*
 * Works out the layout of a FAT volume from the first bytes of a disk. find_volume reads the boot
 * sector and tries its parameter block; if those figures are of no use, it reads the head of the
 * FAT and looks for a DOS 1.x format. Either answer must pass is_usable. A failed read is returned
 * with its own fault, so that it is not mistaken for a disk without a volume.
 */
#include "host/drives/boot_sector.hpp"

#include <array>

#include "machine/little_endian.hpp"

namespace host {
namespace {

struct Dos1Format {
    std::uint64_t disk_size;
    std::uint8_t media;
    std::uint32_t sectors_per_cluster;
    std::uint32_t root_entries;
    std::uint32_t sectors_per_fat;
    std::uint32_t sectors_per_track;
    std::uint32_t heads;
};

// The sizes are those of 40 tracks: 40 x 8 sectors x 1 head x 512 bytes is 163,840, and 40 x 9 x 2
// x 512 is 368,640.
constexpr std::array<Dos1Format, 4> dos1_formats{{
    {163'840, 0xFE, 1, 64, 1, 8, 1},
    {184'320, 0xFC, 1, 64, 2, 9, 1},
    {327'680, 0xFF, 2, 112, 1, 8, 2},
    {368'640, 0xFD, 2, 112, 2, 9, 2},
}};

constexpr std::uint32_t dos1_sector_size = 512;

FatGeometry geometry_of(const Dos1Format& format)
{
    FatGeometry geometry;
    geometry.bytes_per_sector = dos1_sector_size;
    geometry.sectors_per_cluster = format.sectors_per_cluster;
    geometry.reserved_sectors = 1;
    geometry.fat_count = 2;
    geometry.root_entries = format.root_entries;
    geometry.sectors_per_fat = format.sectors_per_fat;
    geometry.total_sectors = format.disk_size / dos1_sector_size;
    geometry.media = format.media;
    geometry.sectors_per_track = format.sectors_per_track;
    geometry.heads = format.heads;
    return geometry;
}

bool is_usable(const FatGeometry& geometry, std::uint64_t disk_size)
{
    // Only the system area has to fit on the disk. An image cut short after it is still accepted,
    // even if total_sectors claims more than the disk holds.
    return is_readable(geometry) && geometry.system_area_bytes() <= disk_size;
}

machine::DiskResult<std::optional<FatGeometry>> dos1_volume(SectorSource& disk)
{
    std::array<std::uint8_t, 3> fat_head{};
    // The FAT of these disks follows the single boot sector, so 512 + 3 = 515 bytes are needed. A
    // shorter disk gives an empty value and no fault, which find_volume turns into unknown_media.
    if (disk.size() < dos1_sector_size + fat_head.size()) {
        return {};
    }
    if (const machine::DeviceFault fault = disk.read(dos1_sector_size, fat_head); fault != machine::DeviceFault::none) {
        return {{}, fault, disk.fault_detail()};
    }
    return {geometry_without_bpb(disk.size(), fat_head)};
}

}  // namespace

FatGeometry geometry_from_bpb(std::span<const std::uint8_t, boot_sector_size> boot)
{
    using machine::little_endian::field16;
    using machine::little_endian::field32;
    FatGeometry geometry;
    geometry.bytes_per_sector = field16<11>(boot);
    geometry.sectors_per_cluster = boot[13];
    geometry.reserved_sectors = field16<14>(boot);
    geometry.fat_count = boot[16];
    geometry.root_entries = field16<17>(boot);
    const std::uint16_t small_total = field16<19>(boot);
    // The 16-bit count is zero when the volume is too large for it: 70,000 sectors, for example,
    // stand in the 32-bit field at offset 32.
    geometry.total_sectors = small_total != 0 ? small_total : field32<32>(boot);
    geometry.media = boot[21];
    geometry.sectors_per_fat = field16<22>(boot);
    geometry.sectors_per_track = field16<24>(boot);
    geometry.heads = field16<26>(boot);
    return geometry;
}

std::optional<FatGeometry> geometry_without_bpb(std::uint64_t disk_size, std::span<const std::uint8_t, 3> fat_head)
{
    for (const Dos1Format& format : dos1_formats) {
        // Size and media byte must agree: 368,640 bytes with FD FF FF give the row of 9 sectors
        // and 2 heads, 720 sectors in all, while the same size with FE gives nothing.
        if (format.disk_size == disk_size && fat_head[0] == format.media && fat_head[1] == 0xFF &&
            fat_head[2] == 0xFF) {
            return geometry_of(format);
        }
    }
    return std::nullopt;
}

std::optional<machine::VolumeIdentity> volume_identity_from_bpb(std::span<const std::uint8_t, boot_sector_size> boot)
{
    constexpr std::size_t signature_at = 38;
    constexpr std::size_t label_at = 43;
    constexpr std::size_t label_length = 11;
    constexpr std::uint8_t extended_signature = 0x29;
    // Without the signature these offsets may hold boot code, so neither serial number nor label
    // is taken from them.
    if (boot[signature_at] != extended_signature) {
        return std::nullopt;
    }
    machine::VolumeIdentity identity;
    identity.serial = machine::little_endian::field32<signature_at + 1>(boot);
    // All 11 bytes are kept, padding spaces included.
    for (std::size_t i = 0; i < label_length; ++i) {
        identity.label += static_cast<char>(boot[label_at + i]);
    }
    return identity;
}

machine::DiskResult<FatGeometry> find_volume(SectorSource& disk)
{
    if (disk.size() < boot_sector_size) {
        return {{}, machine::DeviceFault::unknown_media};
    }
    std::array<std::uint8_t, boot_sector_size> boot{};
    if (const machine::DeviceFault fault = disk.read(0, boot); fault != machine::DeviceFault::none) {
        return {{}, fault, disk.fault_detail()};
    }
    if (const FatGeometry geometry = geometry_from_bpb(boot); is_usable(geometry, disk.size())) {
        return {geometry};
    }
    // An unusable parameter block is no fault yet, since a DOS 1.x disk has none and its bytes
    // there mean something else.
    const auto old_disk = dos1_volume(disk);
    if (!old_disk.ok()) {
        return {{}, old_disk.fault, old_disk.detail};
    }
    if (old_disk.value && is_usable(*old_disk.value, disk.size())) {
        return {*old_disk.value};
    }
    return {{}, machine::DeviceFault::unknown_media};
}

}  // namespace host
