// The device faults that the host's error numbers stand for when a drive's
// image, device or folder is opened or read.
#pragma once

#include <filesystem>
#include <string>

#include "machine/device_fault.hpp"
#include "machine/host_error_detail.hpp"

namespace host {

// Nothing there, no medium in it, or a path this process may not open:
// drive_not_ready; anything else: general_failure.
[[nodiscard]] machine::DeviceFault fault_of_open_error(int error);
// The medium went away: drive_not_ready; anything else: general_failure.
[[nodiscard]] machine::DeviceFault fault_of_read_error(int error);
// The detail line of a host error met on a drive's path: "no disk in
// /dev/sdb" for a drive with no medium in it, else the path and the host's
// words ("/dev/sdb: Permission denied").
[[nodiscard]] std::string drive_error_detail(const std::filesystem::path& path, int error);

}  // namespace host
