// The first parallel port (LPT1). The console's printer channel hands it the
// finished bytes; the port delivers them to a file, a device or a queue.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "machine/device_fault.hpp"

namespace machine {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Delivers the bytes in order, opening the target at the first byte.
    virtual DeviceFault send(std::span<const std::uint8_t> bytes) = 0;
    // A label is complete: make what was sent durable or hand it on.
    virtual DeviceFault end_job() = 0;
    // What the label about to be sent is called, in code page 437 ("MY DISK
    // (tagscr21)"), for a port that names its jobs, as a CUPS queue does;
    // the others pass it by. It holds until the next name.
    virtual void name_job(std::string_view /*title*/) {}
    // What the host said of the last fault ("/dev/usb/lp0: No such device",
    // a print command's complaint); empty when it said nothing.
    [[nodiscard]] virtual std::string fault_detail() const { return {}; }
};

}  // namespace machine
