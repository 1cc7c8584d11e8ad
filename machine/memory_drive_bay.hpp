// Drives held in memory for tests: each drive number maps to a disk, which
// is a list of root-directory entries in directory order, the free-space
// figures and faults to report. Open takes a copy of the disk, so a test
// changes disks between runs by changing the map. Entries are made with
// short_name() of machine/short_name.hpp, e.g.
//     {short_name("COMMAND.COM"), attribute::archive, time, date, 25307}
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/drive.hpp"

namespace machine {

struct MemoryDisk {
    std::vector<DirectoryEntry> entries;
    FreeSpace free_space{2, 354, 512};                 // an empty 360K disk
    DeviceFault open_fault = DeviceFault::none;        // reported by DriveBay::open
    DeviceFault free_space_fault = DeviceFault::none;  // reported by free_space
    // Reported by the search when it comes to the entry at this index (0:
    // already by find_first).
    DeviceFault search_fault = DeviceFault::none;
    std::size_t search_fault_at = 0;
    std::optional<VolumeIdentity> identity;  // as a boot sector would give it
    std::optional<DiskSource> source;        // what the drive says it reads
    // What whole_tree gives after the root's entries (their paths from the
    // root, "GAMES\DOOM.EXE"), its notes and bounds; and the bytes of files
    // by their path, for file_bytes.
    std::vector<TreeEntry> below_root;
    std::vector<std::string> tree_notes;
    bool tree_bound_reached = false;
    std::map<std::string, std::vector<std::uint8_t>> contents;
};

class MemoryDriveBay final : public DriveBay {
public:
    OpenedDrive open(int drive_number) override;
    void disk_done(int drive_number, LabelRunEnd end) override { done.emplace_back(drive_number, end); }
    [[nodiscard]] std::optional<DiskSource> source(int drive_number) const override;

    std::map<int, MemoryDisk> disks;                // drive 1 or 2 not here is not ready
    std::vector<int> opened;                        // every drive number asked for, in order
    std::vector<std::pair<int, LabelRunEnd>> done;  // every disk_done, in order
};

}  // namespace machine
