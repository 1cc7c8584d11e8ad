/*
 * Sorts errno values into drive_not_ready or general_failure, by one table for opening and a
 * shorter one for reading, and words the detail line.
 */
#include "host/drives/host_faults.hpp"

#include <cerrno>

namespace machine {

DeviceFault fault_of_open_error(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EACCES:  // a device without membership of its group, an image of another user
    case EPERM: return DeviceFault::drive_not_ready;
    default: return DeviceFault::general_failure;
    }
}

// Permission errors and missing paths count as drive_not_ready at open only: EACCES from a read is
// a general_failure.
DeviceFault fault_of_read_error(int error)
{
    switch (error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return DeviceFault::drive_not_ready;
    default: return DeviceFault::general_failure;
    }
}

std::string drive_error_detail(const std::filesystem::path& path, int error)
{
    return error == ENOMEDIUM ? "no disk in " + path.string() : host_error_detail(path.string(), error);
}

}  // namespace machine
