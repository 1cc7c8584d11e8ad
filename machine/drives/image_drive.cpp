/*
 * Serves a FAT disk image through a SectorSource. mount looks for the volume before it builds the
 * drive; free_space and next_entry then read the disk by that geometry and pass read faults on.
 */
#include "machine/drives/image_drive.hpp"

#include "machine/drives/boot_sector.hpp"
#include "machine/drives/fat_table.hpp"
#include "machine/drives/free_space_figures.hpp"

namespace machine {

OpenedDrive ImageDrive::mount(std::unique_ptr<SectorSource> disk)
{
    const auto volume = find_volume(*disk);
    if (!volume.ok()) {
        return {nullptr, volume.fault};
    }
    return {std::make_unique<ImageDrive>(std::move(disk), volume.value)};
}

// root_ is built from the members because `disk` is empty after the move; disk_ and geometry_ must
// therefore be initialised before it.
ImageDrive::ImageDrive(std::unique_ptr<SectorSource> disk, const FatGeometry& geometry)
    : disk_(std::move(disk)), geometry_(geometry), root_(*disk_, geometry_)
{
}

DiskResult<FreeSpace> ImageDrive::free_space()
{
    const auto free = count_free_clusters(*disk_, geometry_);
    if (!free.ok()) {
        return {{}, free.fault};
    }
    return {fit_free_space(geometry_.bytes_per_sector, geometry_.sectors_per_cluster, free.value)};
}

DiskResult<std::optional<Drive::ListedEntry>> ImageDrive::next_entry(std::size_t position)
{
    const auto found = root_.entry_from(position);
    if (!found.ok()) {
        return {{}, found.fault};
    }
    if (!found.value) {
        return {};
    }
    // The search goes on from the slot found, not from `position`: starting at 3 and finding slot
    // 5, it resumes at 6.
    return {ListedEntry{found.value->entry, found.value->slot + 1}};
}

}  // namespace machine
