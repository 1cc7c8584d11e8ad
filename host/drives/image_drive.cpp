/*
 * Serves a FAT volume on a sector source as a drive. Mounting finds the geometry, reads the
 * identity and hands both with the disk to an ImageDrive, whose queries then read through disk_. A
 * failed query returns a fault with a detail line, taken from detail_of where the reader gave
 * none. The tree walk and the file reads are tied by fat_: the walk drops it, and the next file
 * read loads it again.
 */
#include "host/drives/image_drive.hpp"

#include <array>

#include "host/drives/boot_sector.hpp"
#include "host/drives/fat_table.hpp"
#include "host/drives/fat_tree.hpp"
#include "host/drives/free_space_figures.hpp"

namespace host {
namespace {

constexpr std::string_view no_volume = "no FAT volume";

// What the host said of a fault: the disk's own words for a failed read; for
// a disk without a volume, that there is none.
std::string detail_of(machine::DeviceFault fault, const SectorSource& disk)
{
    return fault == machine::DeviceFault::unknown_media ? std::string(no_volume) : disk.fault_detail();
}

// The boot sector was read once to find the volume; a second read of it
// that fails only leaves the identity out.
std::optional<machine::VolumeIdentity> identity_of(SectorSource& disk)
{
    std::array<std::uint8_t, boot_sector_size> boot{};
    if (disk.read(0, boot) != machine::DeviceFault::none) {
        return std::nullopt;
    }
    return volume_identity_from_bpb(boot);
}

}  // namespace

machine::OpenedDrive ImageDrive::mount(std::unique_ptr<SectorSource> disk)
{
    const auto volume = find_volume(*disk);
    if (!volume.ok()) {
        return {nullptr, volume.fault, detail_of(volume.fault, *disk)};
    }
    return mount_found(std::move(disk), volume.value);
}

machine::OpenedDrive ImageDrive::mount_found(std::unique_ptr<SectorSource> disk, const FatGeometry& geometry)
{
    // This must come before the move below, which leaves disk null.
    auto identity = identity_of(*disk);
    return {std::make_unique<ImageDrive>(std::move(disk), geometry, std::move(identity))};
}

// Members are initialised in declared order, and root_ is built from *disk_ and geometry_, so both
// must stay declared before it.
ImageDrive::ImageDrive(std::unique_ptr<SectorSource> disk, const FatGeometry& geometry,
                       std::optional<machine::VolumeIdentity> identity)
    : disk_(std::move(disk)), geometry_(geometry), root_(*disk_, geometry_), identity_(std::move(identity))
{
}

machine::DiskResult<machine::FreeSpace> ImageDrive::free_space()
{
    const auto free = count_free_clusters(*disk_, geometry_);
    if (!free.ok()) {
        return {{}, free.fault, detail_of(free.fault, *disk_)};
    }
    return {fit_free_space(geometry_.bytes_per_sector, geometry_.sectors_per_cluster, free.value)};
}

machine::DiskResult<std::optional<machine::Drive::ListedEntry>> ImageDrive::next_entry(std::size_t position)
{
    const auto found = root_.entry_from(position);
    if (!found.ok()) {
        return {{}, found.fault, detail_of(found.fault, *disk_)};
    }
    if (!found.value) {
        // An empty optional without a fault says that no entry is left.
        return {};
    }
    // The listing goes on from the slot after the one found: an entry in slot 4 gives 5, whatever
    // position the search began at.
    return {ListedEntry{found.value->entry, found.value->slot + 1}};
}

machine::DiskResult<machine::DiskTree> ImageDrive::whole_tree()
{
    // Dropped so that file reads after this walk do not use a FAT older than the tree.
    fat_.reset();
    auto tree = walk_fat_tree(*disk_, geometry_);
    if (!tree.ok() && tree.detail.empty()) {
        tree.detail = detail_of(tree.fault, *disk_);
    }
    return tree;
}

machine::DiskResult<machine::FileBytes> ImageDrive::file_bytes(const machine::TreeEntry& file, std::size_t most)
{
    if (!fat_) {
        auto fat = read_used_fat(*disk_, geometry_);
        if (!fat.ok()) {
            return {{}, fat.fault, fat.detail.empty() ? detail_of(fat.fault, *disk_) : fat.detail};
        }
        // Set only after a good read, so a failed one is tried again on the next call.
        fat_ = std::move(fat.value);
    }
    auto read = read_fat_file(*disk_, geometry_, *fat_, file, most);
    if (!read.ok() && read.detail.empty()) {
        read.detail = detail_of(read.fault, *disk_);
    }
    return read;
}

}  // namespace host
