// The drives A and B of the host, each wired to a path given on the command
// line: a disk image file, a block device (a USB floppy drive, /dev/fd0) or
// a folder. Each open looks at the path afresh.
//
// Faults at open: a drive with no path, a path that does not exist or that
// this process may not open, or a device with no medium in it,
// drive_not_ready; a file or device without a FAT12/FAT16 volume, or
// anything else that is neither file, device nor folder, unknown_media; any
// other failure, general_failure. Each but the first comes with a detail
// line: the path and the host's words ("/dev/sdb: Permission denied"), or
// "no FAT volume". A drive number other than A's and B's names no drive: it
// opens the absent drive, whose searches find nothing.
#pragma once

#include <filesystem>
#include <optional>

#include "machine/drive.hpp"

namespace host {

class HostDriveBay final : public machine::DriveBay {
public:
    HostDriveBay(std::optional<std::filesystem::path> drive_a, std::optional<std::filesystem::path> drive_b);

    machine::OpenedDrive open(int drive_number) override;
    [[nodiscard]] std::optional<machine::DiskSource> source(int drive_number) const override;

private:
    std::optional<std::filesystem::path> drive_a_;
    std::optional<std::filesystem::path> drive_b_;
};

// The drive behind one path.
[[nodiscard]] machine::OpenedDrive open_host_drive(const std::filesystem::path& path);

// What kind of disk source a path is now: a folder, a block device or else
// an image file.
[[nodiscard]] machine::DiskSource host_disk_source(const std::filesystem::path& path);

}  // namespace host
