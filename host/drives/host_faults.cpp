/*
 * Sorts errno values into the two faults reported for a drive's path, with separate tables for
 * opening and for reading, and words the detail line that goes with them; no state is kept between
 * calls.
 */
#include "host/drives/host_faults.hpp"

#include <cerrno>

namespace host {

machine::DeviceFault fault_of_open_error(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EACCES:  // a device without membership of its group, an image of another user
    case EPERM: return machine::DeviceFault::drive_not_ready;
    default: return machine::DeviceFault::general_failure;
    }
}

machine::DeviceFault fault_of_read_error(int error)
{
    // ENOENT, ENOTDIR, EACCES and EPERM count as not ready only on opening; here they fall to the
    // default.
    switch (error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return machine::DeviceFault::drive_not_ready;
    default: return machine::DeviceFault::general_failure;
    }
}

std::string drive_error_detail(const std::filesystem::path& path, int error)
{
    return error == ENOMEDIUM ? "no disk in " + path.string() : machine::host_error_detail(path.string(), error);
}

}  // namespace host
