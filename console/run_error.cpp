#include "console/run_error.hpp"

#include <array>
#include <cerrno>

#include "machine/host_error_detail.hpp"

namespace console {

using namespace error_number;

namespace {

// Host errors of file operations and the numbers they become. ENOENT, missing
// here, differs between reading (the file is missing)
// and writing (the folder is missing).
struct HostErrorRow {
    int host_error;
    int number;
};

constexpr std::array host_errors{
    HostErrorRow{ENOMEM, out_of_memory},  // no memory for the program's data
    HostErrorRow{ENOSPC, disk_full},      // disk full
    HostErrorRow{EDQUOT, disk_full},      // quota full: a full disk for this user
    HostErrorRow{EFBIG, disk_full},
    HostErrorRow{EMFILE, too_many_files},  // no file handle left
    HostErrorRow{ENFILE, too_many_files},
    HostErrorRow{EROFS, permission_denied},        // write-protected medium
    HostErrorRow{EACCES, path_file_access_error},  // the host refuses access to the file
    HostErrorRow{EPERM, path_file_access_error},
    HostErrorRow{EBUSY, permission_denied},  // sharing or lock violation
    HostErrorRow{ETXTBSY, permission_denied},
    HostErrorRow{EAGAIN, permission_denied},  // locked
    HostErrorRow{ENOMEDIUM, disk_not_ready},  // no disk in the drive
    HostErrorRow{ENXIO, disk_not_ready},
    HostErrorRow{EMEDIUMTYPE, disk_media_error},
    HostErrorRow{EISDIR, path_file_access_error},  // the name is a folder
    HostErrorRow{ENOTDIR, path_not_found},         // a part of the path is not a folder
    HostErrorRow{ENAMETOOLONG, path_not_found},
    HostErrorRow{ELOOP, path_not_found},
    HostErrorRow{ENODEV, device_unavailable},
};

}  // namespace

RunError::RunError(int number, std::string where, std::string detail)
    : std::runtime_error(std::string(error_text(number))),
      number_(number),
      where_(std::move(where)),
      detail_(std::move(detail))
{
}

void raise_run_error(int number, std::string_view where, std::string_view detail)
{
    throw RunError(number, std::string(where), std::string(detail));
}

std::string_view error_text(int number)
{
    for (const auto& row : error_texts) {
        if (row.number == number) {
            return row.text;
        }
    }
    return "Unprintable error";
}

int error_for_host(int host_error, FileAccess access)
{
    if (host_error == ENOENT) {
        return access == FileAccess::reading ? file_not_found : path_not_found;
    }
    for (const auto& row : host_errors) {
        if (row.host_error == host_error) {
            return row.number;
        }
    }
    return device_io_error;  // EIO and every other device or disk fault
}

std::string host_detail(std::string_view name, int host_error)
{
    return machine::host_error_detail(name, host_error);
}

int error_for_fault(machine::DeviceFault fault)
{
    using machine::DeviceFault;
    switch (fault) {
    case DeviceFault::none: break;
    case DeviceFault::write_protected: return permission_denied;
    case DeviceFault::access_refused: return path_file_access_error;
    case DeviceFault::unknown_unit: return device_unavailable;
    case DeviceFault::out_of_paper: return out_of_paper;
    case DeviceFault::write_fault: return device_fault;
    case DeviceFault::disk_full: return disk_full;
    case DeviceFault::drive_not_ready: return disk_not_ready;
    case DeviceFault::unknown_media: return disk_media_error;
    case DeviceFault::printer_not_ready: return device_timeout;
    case DeviceFault::sharing_violation: return permission_denied;
    case DeviceFault::general_failure: return device_io_error;
    }
    return device_io_error;
}

}  // namespace console
