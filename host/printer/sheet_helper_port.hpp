// LPT1 onto label sheets that fill up across runs: a CUPS queue that draws,
// or a picture with a sheet stock. The sheets are placed by the drawing
// helper (tagscr-draw --sheets, started at the first label in the start
// folder, where it keeps LABELS.NXT): it gives each label the next free
// place, records it, sends a full sheet to the queue or draws it into the
// picture, and sends the sheet in hand when the run ends. This port feeds
// it the stream label by label and passes on its faults, with their detail
// lines, and its lines about the sheets that went out.
//
// The port keeps every label of the sheet in hand (the helper tells it
// after each label which of them are on it, and where the sheet stands)
// until that sheet has gone out. A helper that fails is ended at once, so
// that it sends nothing more, and a new one is started, there and then and
// again at the next label or at the end of the run until one starts: it
// is told where the sheet in hand began and gets its labels again, which
// take the same places, so no label is lost or printed twice. A picture
// holds the run's finished sheets as well, which a new helper would draw
// anew without them: for a picture the port keeps the labels of those
// sheets too, and a new helper gets them first, from the run's first
// place, as carried labels (they take their places again, and the picture
// is drawn with them, but LABELS.NXT and the lines about the sheets are
// left as they are). So the picture goes on where the helper that was
// lost left it.
//
// Should the program end any other way (a signal, a crash), the helper's
// input ends and it sends the sheet in hand all the same.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/printer/drawing_helper.hpp"
#include "host/printer/drawing_protocol.hpp"
#include "host/printer/picture_printer_port.hpp"
#include "host/printer/sheet_notes.hpp"
#include "machine/printer_port.hpp"

namespace host {

// The helper asks the print queue and waits on it for up to the printer
// port's time-out each time; the port waits this many times as long for
// the helper's answer, so that the queue's own fault comes first.
inline constexpr int sheet_helper_patience = 3;

// What the helper is started with.
struct SheetHelperSetup {
    std::vector<std::string> outlet;   // "-o PICTURE" or "--print cups-pdf:QUEUE"
    std::optional<std::string> stock;  // --stock, as the operator named it
    std::optional<int> start;          // --start
    std::string destination;           // the printer target as the operator gave it
    std::filesystem::path folder;      // the start folder, where the helper runs
    std::vector<int> sheet_holds;      // the run's locks on its sheets, held by each helper too
    std::vector<std::string> drawing;  // --stock-file, --stock-force, --offset: how the stock is found and drawn
    // A picture: the run's finished sheets are in it, and a new helper
    // draws them again; a print queue has printed them.
    bool draws_finished_sheets = false;
    // A picture: how many bytes its kept stream held before the run, whose
    // sheets the picture shows before the run's (--earlier N).
    std::uintmax_t earlier_stream_bytes = 0;
};

class SheetHelperPort final : public machine::PrinterPort {
public:
    // `notes` may be null.
    SheetHelperPort(SheetHelperSetup setup, std::chrono::milliseconds time_out, SheetNotes* notes,
                    HelperLookup find_helper = find_drawing_helper);
    // The run ends: the sheet in hand goes out, and what the helper says of
    // it is noted.
    ~SheetHelperPort() override;
    SheetHelperPort(const SheetHelperPort&) = delete;
    SheetHelperPort& operator=(const SheetHelperPort&) = delete;

    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The helper's answer for the label: a print queue that cannot take the
    // sheet, LABELS.NXT that cannot be written, or the helper itself failing.
    machine::DeviceFault end_job() override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    using Label = std::vector<std::uint8_t>;

    [[nodiscard]] HelperFault finish_label();
    [[nodiscard]] HelperFault hand_over(HelperFault lost);
    [[nodiscard]] HelperFault start_helper();
    [[nodiscard]] HelperFault hand_on(const std::vector<Label>& labels);
    [[nodiscard]] HelperFault carry_on();
    [[nodiscard]] std::vector<std::string> helper_arguments() const;
    void answered(const Label* label);
    void drop_helper();
    void end_run();
    machine::DeviceFault told(const HelperFault& fault);
    // The lines the helper gave; the notes about labels only of labels it
    // had not been given before.
    void note_sheet_lines(bool about_new_labels = true);

    SheetHelperSetup setup_;
    std::chrono::milliseconds time_out_;
    SheetNotes* notes_;
    HelperLookup find_helper_;
    std::unique_ptr<DrawingHelper> helper_;
    std::vector<Label> in_hand_;                         // the labels of the sheet in hand
    std::vector<Label> finished_;                        // of the run's finished sheets, for a picture
    std::optional<drawing_protocol::SheetInHand> hand_;  // where it stands; none before the first answer
    Label label_;                                        // the label under way
    HelperFault label_fault_;                            // the first of the label under way, told at its end
    bool label_open_ = false;
    bool handed_over_ = false;   // the label under way has gone to a second helper
    bool start_failed_ = false;  // a new helper failed to start during the label under way
    std::string detail_;
};

}  // namespace host
