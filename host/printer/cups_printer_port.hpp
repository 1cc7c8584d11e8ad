// LPT1 handed to a CUPS queue named with `cups:QUEUE` or `cups-pdf:QUEUE`.
// At the first label the port asks the queue what it is: a raw queue
// (`lpadmin -m raw`, "Local Raw Printer") gets each label's bytes as a raw
// job, as the printer device would; any other queue, and every queue with
// `cups-pdf:`, gets the labels drawn on label sheets by the drawing helper
// (sheet_helper_port.hpp). The choice holds for the rest of the run.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/printer/cups_target.hpp"
#include "host/printer/picture_printer_port.hpp"
#include "host/printer/sheet_helper_port.hpp"
#include "host/printer/sheet_notes.hpp"
#include "machine/printer_port.hpp"

namespace host {

// What the label sheets need: the helper's setup but for its outlet, and
// where the sheets are noted.
struct SheetSetup {
    SheetHelperSetup helper;
    SheetNotes* notes = nullptr;
    HelperLookup find_helper = find_drawing_helper;
};

class CupsPrinterPort final : public machine::PrinterPort {
public:
    CupsPrinterPort(CupsTarget target, SheetSetup sheets, std::chrono::milliseconds time_out);

    // A queue that cannot be looked up at the first label leaves the choice
    // to the next one.
    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    machine::DeviceFault end_job() override;
    // Handed on to the port chosen, also when the choice comes later.
    void name_job(std::string_view title) override;
    [[nodiscard]] std::string fault_detail() const override;

private:
    machine::DeviceFault choose();
    void choose_sheets(const std::string& queue);

    CupsTarget target_;
    SheetSetup sheets_;
    std::chrono::milliseconds time_out_;
    std::unique_ptr<machine::PrinterPort> printer_;
    std::string detail_;
    std::string job_name_;
};

}  // namespace host
