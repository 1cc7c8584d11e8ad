// LPT1 handed to a CUPS queue that passes the printer the label's own bytes
// (a raw queue, or any queue with `cups-raw:`): each label is one job of
// type application/vnd.cups-raw, which CUPS sends on unfiltered, just as
// the printer device would get it, titled with the label's name. The queue
// is asked how it stands at a label's first byte, so a queue that cannot
// print shows before the label is printed; the label goes to the queue
// whole when it is complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/printer/cups_queue.hpp"
#include "machine/printer_port.hpp"

namespace host {

class CupsRawPrinterPort final : public machine::PrinterPort {
public:
    // An empty queue name stands for the default destination.
    CupsRawPrinterPort(std::string queue, std::chrono::milliseconds time_out);

    // A queue that is unknown, unreachable or cannot take a job drops the
    // label; the next byte starts it anew.
    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The label becomes a job; a job the scheduler refuses is lost.
    machine::DeviceFault end_job() override;
    // The label's job is titled so; "disk label" until a name comes.
    void name_job(std::string_view title) override;
    [[nodiscard]] std::string fault_detail() const override { return queue_.detail(); }

private:
    CupsQueue queue_;
    std::vector<std::uint8_t> label_;
    bool label_open_ = false;
    std::string title_ = "disk label";
};

}  // namespace host
