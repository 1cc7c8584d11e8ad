/*
 * Serves in-memory disks as drives. Opening looks the number up in the bay's map and yields either
 * a fault or a drive that owns its own copy of the disk. That drive answers later calls from the
 * copy alone, stepping through the root by position and adding the prepared lower entries to the
 * base class's tree.
 */
#include "machine/memory_drive_bay.hpp"

#include <algorithm>

#include "machine/absent_drive.hpp"

namespace machine {
namespace {

class MemoryDrive final : public Drive {
public:
    explicit MemoryDrive(MemoryDisk disk) : disk_(std::move(disk)) {}

    [[nodiscard]] DiskResult<FreeSpace> free_space() override
    {
        if (disk_.free_space_fault != DeviceFault::none) {
            return {{}, disk_.free_space_fault};
        }
        return {disk_.free_space};
    }
    [[nodiscard]] std::optional<VolumeIdentity> volume_identity() const override { return disk_.identity; }
    [[nodiscard]] bool walks_tree() const override { return true; }

    [[nodiscard]] DiskResult<DiskTree> whole_tree() override
    {
        auto tree = Drive::whole_tree();
        if (!tree.ok()) {
            return tree;
        }
        // Goes after the base class's entries; a tree that failed has already been returned
        // without these.
        tree.value.entries.insert(tree.value.entries.end(), disk_.below_root.begin(), disk_.below_root.end());
        tree.value.notes = disk_.tree_notes;
        tree.value.entry_bound_reached = disk_.tree_bound_reached;
        return tree;
    }

    [[nodiscard]] DiskResult<FileBytes> file_bytes(const TreeEntry& file, std::size_t most) override
    {
        const auto found = disk_.contents.find(file.path);
        if (found == disk_.contents.end()) {
            return {{}, DeviceFault::general_failure, "no such file"};
        }
        FileBytes read;
        // With most = 100, a 250-byte file gives 100 bytes and whole = false; one of exactly 100
        // bytes is whole.
        read.whole = found->second.size() <= most;
        read.bytes.assign(found->second.begin(),
                          found->second.begin() + static_cast<std::ptrdiff_t>(std::min(most, found->second.size())));
        return {std::move(read)};
    }

protected:
    DiskResult<std::optional<ListedEntry>> next_entry(std::size_t position) override
    {
        // Tested before the end of the list, so a fault can follow the last entry: with 3 entries
        // and search_fault_at = 3, positions 0 to 2 succeed and 3 fails.
        if (disk_.search_fault != DeviceFault::none && position >= disk_.search_fault_at) {
            return {{}, disk_.search_fault};
        }
        if (position >= disk_.entries.size()) {
            return {};
        }
        return {ListedEntry{disk_.entries[position], position + 1}};
    }

private:
    MemoryDisk disk_;
};

}  // namespace

OpenedDrive MemoryDriveBay::open(int drive_number)
{
    // Recorded before the checks, so refused numbers are listed too.
    opened.push_back(drive_number);
    if (!names_a_drive(drive_number)) {
        return {absent_drive()};
    }
    const auto disk = disks.find(drive_number);
    if (disk == disks.end()) {
        return {nullptr, DeviceFault::drive_not_ready};
    }
    if (disk->second.open_fault != DeviceFault::none) {
        return {nullptr, disk->second.open_fault};
    }
    return {std::make_unique<MemoryDrive>(disk->second)};
}

std::optional<DiskSource> MemoryDriveBay::source(int drive_number) const
{
    const auto disk = disks.find(drive_number);
    // Empty for a missing disk and for one without a source; open_fault plays no part.
    return disk == disks.end() ? std::nullopt : disk->second.source;
}

}  // namespace machine
