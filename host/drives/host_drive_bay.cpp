#include "host/drives/host_drive_bay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/drives/flux_image.hpp"
#include "host/drives/folder_drive.hpp"
#include "host/drives/host_faults.hpp"
#include "host/drives/host_sector_source.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/image_file.hpp"
#include "machine/absent_drive.hpp"

namespace host {
namespace {

constexpr int drive_a = 1;

machine::OpenedDrive not_ready()
{
    return {nullptr, machine::DeviceFault::drive_not_ready};
}

// The fault of the host error in errno, and the path with the host's words.
machine::OpenedDrive failed(const std::filesystem::path& path, machine::DeviceFault (*fault_of)(int))
{
    const int error = errno;
    return {nullptr, fault_of(error), drive_error_detail(path, error)};
}

machine::OpenedDrive mount_image(UniqueFd fd, std::uint64_t size, const std::filesystem::path& path)
{
    return ImageDrive::mount(std::make_unique<HostSectorSource>(std::move(fd), size, path.string()));
}

// Opened again without O_NONBLOCK, so that a drive with no disk in it says
// so at open; it must still be the same device.
machine::OpenedDrive open_block_device(const std::filesystem::path& path, const struct stat& first_look)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!fd.valid()) {
        return failed(path, fault_of_open_error);
    }
    if (::fstat(fd.get(), &info) != 0) {
        return failed(path, fault_of_read_error);
    }
    if (!S_ISBLK(info.st_mode) || info.st_rdev != first_look.st_rdev) {
        return {nullptr, machine::DeviceFault::general_failure,
                machine::host_error_detail(path.string(), "changed while it was opened")};
    }
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < 0) {
        return failed(path, fault_of_read_error);
    }
    if (size == 0) {
        return {nullptr, machine::DeviceFault::drive_not_ready, drive_error_detail(path, ENOMEDIUM)};
    }
    return mount_image(std::move(fd), static_cast<std::uint64_t>(size), path);
}

// A folder of a KryoFlux disk's streams: stream files and nothing else, one
// of track 00, side 0 among them (a folder of more entries than a disk has
// is not looked through, so that a huge folder drive costs no more than
// before).
bool holds_kryoflux_streams(const std::filesystem::path& folder)
{
    constexpr std::size_t most_entries = 1024;
    std::error_code error;
    std::size_t seen = 0;
    bool first_track = false;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (++seen > most_entries) {
            return false;
        }
        const std::string file = entry->path().filename().string();
        if (file.starts_with('.')) {
            continue;
        }
        const auto name = stream_file_name(file);
        if (!name) {
            return false;  // anything else in it: a folder drive, as before
        }
        first_track = first_track || (name->track == 0 && name->head == 0);
    }
    return first_track;
}

}  // namespace

HostDriveBay::HostDriveBay(std::optional<std::filesystem::path> drive_a_path,
                           std::optional<std::filesystem::path> drive_b_path)
    : drive_a_(std::move(drive_a_path)), drive_b_(std::move(drive_b_path))
{
}

machine::OpenedDrive HostDriveBay::open(int drive_number)
{
    if (!machine::names_a_drive(drive_number)) {
        return {machine::absent_drive()};
    }
    const auto& path = drive_number == drive_a ? drive_a_ : drive_b_;
    return path ? open_host_drive(*path) : not_ready();
}

std::optional<machine::DiskSource> HostDriveBay::source(int drive_number) const
{
    if (!machine::names_a_drive(drive_number)) {
        return std::nullopt;
    }
    const auto& path = drive_number == drive_a ? drive_a_ : drive_b_;
    return path ? std::optional<machine::DiskSource>(host_disk_source(*path)) : std::nullopt;
}

machine::DiskSource host_disk_source(const std::filesystem::path& path)
{
    struct stat info {};
    const bool seen = ::stat(path.c_str(), &info) == 0;
    const machine::SourceKind kind = !seen                   ? machine::SourceKind::image
                                     : S_ISDIR(info.st_mode) ? machine::SourceKind::folder
                                     : S_ISBLK(info.st_mode) ? machine::SourceKind::device
                                                             : machine::SourceKind::image;
    return {kind, path};
}

machine::OpenedDrive open_host_drive(const std::filesystem::path& path)
{
    // O_NONBLOCK: a FIFO put in place of an image must not hold the run up.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return failed(path, fault_of_open_error);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failed(path, fault_of_read_error);
    }
    if (S_ISDIR(info.st_mode)) {
        // A folder of KryoFlux streams is the disk they were read from.
        if (holds_kryoflux_streams(path)) {
            return open_flux(open_kryoflux_folder(path), path);
        }
        return {std::make_unique<FolderDrive>(std::move(fd))};
    }
    if (S_ISREG(info.st_mode)) {
        return open_image_file(std::move(fd), static_cast<std::uint64_t>(info.st_size), path);
    }
    if (S_ISBLK(info.st_mode)) {
        fd.reset();
        return open_block_device(path, info);
    }
    return {nullptr, machine::DeviceFault::unknown_media,
            machine::host_error_detail(path.string(), "no disk image, device or folder")};
}

}  // namespace host
