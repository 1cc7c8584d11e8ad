// The faults that a device reports to DOS, before they become numbered
// run-time errors in the console services.
#pragma once

namespace machine {

enum class DeviceFault {
    none,
    write_protected,
    access_refused,  // the host refuses access to a file standing in for the device
    unknown_unit,    // no such device or port
    out_of_paper,
    write_fault,
    disk_full,          // a file standing in for the device cannot grow: full disk, quota, size limit
    drive_not_ready,    // no disk, door open, nothing wired to the drive
    unknown_media,      // the medium holds no volume this machine can read
    printer_not_ready,  // off line, switched off, timed out
    sharing_violation,
    general_failure,  // read error, seek error, sector not found, ...
};

}  // namespace machine
