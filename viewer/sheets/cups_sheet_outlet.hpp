// Sheets for a CUPS queue that is not raw (or any queue with `cups-pdf:`):
// each sheet is drawn as a one-page PDF with only the printing on it and
// handed to the queue as one job.
#pragma once

#include <chrono>
#include <string>

#include "host/printer/cups_queue.hpp"
#include "viewer/sheets/sheet_printer_port.hpp"

namespace viewer {

class CupsSheetOutlet final : public SheetOutlet {
public:
    CupsSheetOutlet(std::string queue, std::chrono::milliseconds time_out);

    machine::DeviceFault ready() override;
    [[nodiscard]] bool takes_a4() const override { return a4_; }
    machine::DeviceFault placed(const Sheet& sheet, const LabelStock& stock) override;
    machine::DeviceFault send(const Sheet& sheet, const LabelStock& stock) override;
    [[nodiscard]] std::string destination() const override { return "queue " + queue_.name(); }
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    host::CupsQueue queue_;
    bool a4_ = false;
    bool media_known_ = false;  // asked once, at the first label
    std::string detail_;
};

}  // namespace viewer
