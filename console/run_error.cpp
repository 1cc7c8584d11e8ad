#include "console/run_error.hpp"

#include <array>
#include <cerrno>
#include <cstring>

namespace console {
namespace {

struct ErrorText {
    int number;
    std::string_view text;
};

constexpr std::array error_texts{
    ErrorText{7, "Out of memory"},
    ErrorText{14, "Out of string space"},
    ErrorText{24, "Device timeout"},
    ErrorText{25, "Device fault"},
    ErrorText{27, "Out of paper"},
    ErrorText{52, "Bad file number"},
    ErrorText{53, "File not found"},
    ErrorText{55, "File already open"},
    ErrorText{57, "Device I/O error"},
    ErrorText{61, "Disk full"},
    ErrorText{62, "Input past end of file"},
    ErrorText{67, "Too many files"},
    ErrorText{68, "Device unavailable"},
    ErrorText{70, "Permission denied"},
    ErrorText{71, "Disk not ready"},
    ErrorText{72, "Disk-media error"},
    ErrorText{75, "Path/File access error"},
    ErrorText{76, "Path not found"},
};

// Host errors of file operations and the numbers they become. `not_found` is
// the number for ENOENT, which differs between reading (the file is missing)
// and writing (the folder is missing).
struct HostErrorRow {
    int host_error;
    int number;
};

constexpr std::array host_errors{
    HostErrorRow{ENOMEM, 7},      // no memory for the program's data
    HostErrorRow{ENOSPC, 61},     // disk full
    HostErrorRow{EDQUOT, 61},     // quota full: a full disk for this user
    HostErrorRow{EFBIG, 61},
    HostErrorRow{EMFILE, 67},     // no file handle left
    HostErrorRow{ENFILE, 67},
    HostErrorRow{EROFS, 70},      // write-protected medium
    HostErrorRow{EACCES, 70},     // permission denied
    HostErrorRow{EPERM, 70},
    HostErrorRow{EBUSY, 70},      // sharing or lock violation
    HostErrorRow{ETXTBSY, 70},
    HostErrorRow{EAGAIN, 70},     // locked
    HostErrorRow{ENOMEDIUM, 71},  // no disk in the drive
    HostErrorRow{ENXIO, 71},
    HostErrorRow{EMEDIUMTYPE, 72},
    HostErrorRow{EISDIR, 75},     // the name is a folder
    HostErrorRow{ENOTDIR, 76},    // a part of the path is not a folder
    HostErrorRow{ENAMETOOLONG, 76},
    HostErrorRow{ELOOP, 76},
    HostErrorRow{ENODEV, 68},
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
        return access == FileAccess::reading ? 53 : 76;
    }
    for (const auto& row : host_errors) {
        if (row.host_error == host_error) {
            return row.number;
        }
    }
    return 57;  // EIO and every other device or disk fault
}

std::string host_detail(std::string_view name, int host_error)
{
    return std::string(name) + ": " + std::strerror(host_error);
}

int error_for_fault(machine::DeviceFault fault)
{
    using machine::DeviceFault;
    switch (fault) {
    case DeviceFault::none: break;
    case DeviceFault::write_protected: return 70;
    case DeviceFault::unknown_unit: return 68;
    case DeviceFault::out_of_paper: return 27;
    case DeviceFault::write_fault: return 25;
    case DeviceFault::drive_not_ready: return 71;
    case DeviceFault::unknown_media: return 72;
    case DeviceFault::printer_not_ready: return 24;
    case DeviceFault::sharing_violation: return 70;
    case DeviceFault::general_failure: return 57;
    }
    return 57;
}

}  // namespace console
