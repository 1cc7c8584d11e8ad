// A printer port that keeps what it is sent, and can be told to fail.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "machine/printer_port.hpp"

namespace machine {

class MemoryPrinterPort final : public PrinterPort {
public:
    DeviceFault send(std::span<const std::uint8_t> bytes) override;
    DeviceFault end_job() override;
    void name_job(std::string_view title) override { job_names.emplace_back(title); }

    std::vector<std::uint8_t> received;
    std::vector<std::string> job_names;
    std::size_t jobs_ended = 0;
    // After this many bytes have been taken, every send reports `fault`.
    std::size_t fail_after = std::numeric_limits<std::size_t>::max();
    DeviceFault fault = DeviceFault::printer_not_ready;
    // Runs before the bytes are taken, so a test can look at the machine
    // while the printer is busy.
    std::function<void()> before_send;
};

}  // namespace machine
