// A printer port that keeps what it is sent, and can be told to fail.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "machine/printer_port.hpp"

namespace machine {

class MemoryPrinterPort final : public PrinterPort {
public:
    DeviceFault send(std::span<const std::uint8_t> bytes) override;
    DeviceFault end_job() override;

    std::vector<std::uint8_t> received;
    std::size_t jobs_ended = 0;
    // After this many bytes have been taken, every send reports `fault`.
    std::size_t fail_after = std::numeric_limits<std::size_t>::max();
    DeviceFault fault = DeviceFault::printer_not_ready;
};

}  // namespace machine
