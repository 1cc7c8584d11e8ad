// LPT1 onto label sheets that fill up across runs: a CUPS queue that draws,
// or a picture with a sheet stock. The sheets are the drawing helper's
// (tagscr-draw --sheets, started at the first label in the start folder,
// where it keeps LABELS.NXT): it gives each label the next free place,
// sends a full sheet to the queue or draws it into the picture, and sends
// the sheet in hand when the run ends. This port feeds it the stream label
// by label and passes on its faults, with their detail lines, and its lines
// about the sheets that went out.
//
// Should the program end any other way (a signal, a crash), the helper's
// input ends and it sends the sheet in hand all the same. A helper that
// fails to answer is let go, and the next label starts a new one, which
// goes on from LABELS.NXT.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/printer/drawing_helper.hpp"
#include "machine/printer/picture_printer_port.hpp"
#include "machine/printer/sheet_notes.hpp"
#include "machine/printer_port.hpp"

namespace machine {

// The helper asks the print queue and waits on it for up to the printer
// port's time-out each time; the port waits this many times as long for
// the helper's answer, so that the queue's own fault comes first.
inline constexpr int sheet_helper_patience = 3;

class SheetHelperPort final : public PrinterPort {
public:
    // `arguments` are the helper's: --sheets, the stock, the start and the
    // destination. `notes` may be null.
    SheetHelperPort(std::vector<std::string> arguments, std::filesystem::path folder,
                    std::chrono::milliseconds time_out, SheetNotes* notes, HelperLookup find_helper = find_drawing_helper);
    // The run ends: the sheet in hand goes out, and what the helper says of
    // it is noted.
    ~SheetHelperPort() override;
    SheetHelperPort(const SheetHelperPort&) = delete;
    SheetHelperPort& operator=(const SheetHelperPort&) = delete;

    DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The helper's answer for the label: a print queue that cannot take the
    // sheet, LABELS.NXT that cannot be written, or the helper itself failing.
    DeviceFault end_job() override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    void start_helper();
    DeviceFault told(HelperFault fault);
    void note_sheet_lines();

    std::vector<std::string> arguments_;
    std::filesystem::path folder_;
    std::chrono::milliseconds time_out_;
    SheetNotes* notes_;
    HelperLookup find_helper_;
    std::unique_ptr<DrawingHelper> helper_;
    HelperFault label_fault_;  // the first of the label under way, told at its end
    bool label_open_ = false;
    std::string detail_;
};

}  // namespace machine
