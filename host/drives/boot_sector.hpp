// Finding the FAT volume on a disk: from the BIOS parameter block of the boot
// sector, or, for the DOS 1.x disks that have none, from the size of the disk
// and the media byte at the head of its FAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

inline constexpr std::size_t boot_sector_size = 512;

// The figures of the parameter block, whether they make sense or not.
[[nodiscard]] FatGeometry geometry_from_bpb(std::span<const std::uint8_t, boot_sector_size> boot);

// The serial number and volume label of the extended parameter block (DOS
// 4 and later: signature 29h at offset 38); nothing on older disks.
[[nodiscard]] std::optional<machine::VolumeIdentity> volume_identity_from_bpb(
    std::span<const std::uint8_t, boot_sector_size> boot);

// The fixed layout of a DOS 1.x disk (160K FE, 180K FC, 320K FF, 360K FD)
// when the disk has that size and its FAT begins with the media byte and two
// bytes FFh.
[[nodiscard]] std::optional<FatGeometry> geometry_without_bpb(std::uint64_t disk_size,
                                                              std::span<const std::uint8_t, 3> fat_head);

// The volume on the disk, or unknown_media when there is none that can be
// read (a disk too short for the system area it claims counts as none).
[[nodiscard]] machine::DiskResult<FatGeometry> find_volume(SectorSource& disk);

}  // namespace host
