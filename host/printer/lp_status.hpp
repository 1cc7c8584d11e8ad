// The status lines of a parallel printer as the Linux printer drivers (lp
// for the parallel port, usblp for USB printers) report them through the
// LPGETSTATUS request, and the device fault that DOS would see for them.
#pragma once

#include <optional>
#include <string_view>

#include "machine/device_fault.hpp"

namespace host {

// Paper out comes first, as a printer out of paper also drops its select
// line; then off line (not selected); then the error line. A ready printer
// gives none. The busy and acknowledge lines do not matter here.
machine::DeviceFault fault_from_lp_status(int status);

// What the status lines said, in the words of the error screen's detail
// line: "paper out", "off line" or "printer error"; empty for a ready one.
std::string_view lp_status_words(int status);

// The status lines of the printer behind fd, or nothing when its driver does
// not answer the request (a FIFO, a terminal, other character devices).
std::optional<int> read_lp_status(int fd);

struct PrinterReport {
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string_view words;  // lp_status_words of the status
};

// What the printer behind fd reports: none when ready or when it cannot tell.
PrinterReport reported_printer_fault(int fd);

}  // namespace host
