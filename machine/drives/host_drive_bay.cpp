/*
 * Turns a drive number or a host path into a mounted drive. HostDriveBay::open picks the path, and
 * open_host_drive decides by the kind of file it has opened: a folder becomes a FolderDrive, a
 * regular file or block device an ImageDrive over a HostSectorSource, and anything else is
 * unknown_media. Except for a block device, which is opened twice, the descriptor that was checked
 * is the one the drive goes on to read.
 */
#include "machine/drives/host_drive_bay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "machine/drives/folder_drive.hpp"
#include "machine/drives/host_faults.hpp"
#include "machine/drives/host_sector_source.hpp"
#include "machine/drives/image_drive.hpp"

namespace machine {
namespace {

constexpr int drive_a = 1;
constexpr int drive_b = 2;

OpenedDrive not_ready()
{
    return {nullptr, DeviceFault::drive_not_ready};
}

OpenedDrive failed_open()
{
    // errno must still be that of the failed open, so no other call may come in between.
    return {nullptr, fault_of_open_error(errno)};
}

OpenedDrive mount_image(UniqueFd fd, std::uint64_t size)
{
    return ImageDrive::mount(std::make_unique<HostSectorSource>(std::move(fd), size));
}

// Opened again without O_NONBLOCK, so that a drive with no disk in it says
// so at open; it must still be the same device.
OpenedDrive open_block_device(const std::filesystem::path& path, const struct stat& first_look)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!fd.valid()) {
        return failed_open();
    }
    // The path could name something else by the second open, so the device number is compared with
    // the one seen first.
    if (::fstat(fd.get(), &info) != 0 || !S_ISBLK(info.st_mode) || info.st_rdev != first_look.st_rdev) {
        return {nullptr, DeviceFault::general_failure};
    }
    // st_size does not give the size of a block device, but the end offset does. Moving the file
    // position does not matter, because HostSectorSource reads with pread.
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0) {
        return {nullptr, fault_of_read_error(errno)};
    }
    if (size == 0) {
        return not_ready();
    }
    return mount_image(std::move(fd), static_cast<std::uint64_t>(size));
}

}  // namespace

HostDriveBay::HostDriveBay(std::optional<std::filesystem::path> drive_a_path,
                           std::optional<std::filesystem::path> drive_b_path)
    : drive_a_(std::move(drive_a_path)), drive_b_(std::move(drive_b_path))
{
}

OpenedDrive HostDriveBay::open(int drive_number)
{
    if (drive_number != drive_a && drive_number != drive_b) {
        return not_ready();
    }
    const auto& path = drive_number == drive_a ? drive_a_ : drive_b_;
    return path ? open_host_drive(*path) : not_ready();
}

OpenedDrive open_host_drive(const std::filesystem::path& path)
{
    // O_NONBLOCK: a FIFO put in place of an image must not hold the run up.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return failed_open();
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {nullptr, DeviceFault::general_failure};
    }
    if (S_ISDIR(info.st_mode)) {
        return {std::make_unique<FolderDrive>(std::move(fd))};
    }
    if (S_ISREG(info.st_mode)) {
        return mount_image(std::move(fd), static_cast<std::uint64_t>(info.st_size));
    }
    if (S_ISBLK(info.st_mode)) {
        fd.reset();
        return open_block_device(path, info);
    }
    return {nullptr, DeviceFault::unknown_media};
}

}  // namespace machine
