// A drive that holds a FAT12 or FAT16 disk: an image file, a block device or
// an image in memory. The boot sector is read when the drive is mounted; the
// FAT and the root directory when they are asked for.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/root_directory.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

class ImageDrive final : public machine::Drive {
public:
    // The drive, or unknown_media when the disk holds no volume that can be
    // read, or the fault of reading its boot sector.
    [[nodiscard]] static machine::OpenedDrive mount(std::unique_ptr<SectorSource> disk);
    // The drive of a disk whose volume has been found already.
    [[nodiscard]] static machine::OpenedDrive mount_found(std::unique_ptr<SectorSource> disk,
                                                          const FatGeometry& geometry);

    ImageDrive(std::unique_ptr<SectorSource> disk, const FatGeometry& geometry,
               std::optional<machine::VolumeIdentity> identity = std::nullopt);

    [[nodiscard]] machine::DiskResult<machine::FreeSpace> free_space() override;
    [[nodiscard]] std::optional<machine::VolumeIdentity> volume_identity() const override { return identity_; }
    // The weak and missing sectors of a disk read from a flux image, for its
    // record (docs/disk-images.md); null or empty for a disk of sectors.
    [[nodiscard]] const MediumCondition* medium_condition() const { return disk_->medium_condition(); }

    // The whole disk through the FAT (fat_tree.hpp).
    [[nodiscard]] bool walks_tree() const override { return true; }
    [[nodiscard]] machine::DiskResult<machine::DiskTree> whole_tree() override;
    [[nodiscard]] machine::DiskResult<machine::FileBytes> file_bytes(const machine::TreeEntry& file,
                                                                     std::size_t most) override;

protected:
    machine::DiskResult<std::optional<ListedEntry>> next_entry(std::size_t position) override;

private:
    std::unique_ptr<SectorSource> disk_;
    FatGeometry geometry_;
    RootDirectory root_;
    std::optional<machine::VolumeIdentity> identity_;
    // The FAT as file_bytes read it first after the last whole_tree.
    std::optional<std::vector<std::uint8_t>> fat_;
};

}  // namespace host
