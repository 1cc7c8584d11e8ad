// LPT1 onto sheets of labels for a laser or inkjet printer: each disk's
// label takes the next free place of the sheet in hand (the two labels of a
// 5.25-inch disk with many files stay together, the second sheet taking
// both when only one place is left), and the sheet goes out when it is
// full and when the port closes as the program ends. Where the next label
// goes is kept in LABELS.NXT, in the destination's line for the stock,
// after every label, so that the next run goes on where this one stopped;
// the first run on a stock, or `--start N`, begins at place 1 or N.
//
// A label joins the sheet only once its place is recorded and its sheet
// drawn or, when it fills the sheet, sent; else the fault shows, the sheet
// stays in hand as it was and LABELS.NXT as it was, so that the label can
// be printed again and takes the same place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/printer/sheet_notes.hpp"
#include "machine/file_store.hpp"
#include "machine/printer_port.hpp"
#include "machine/sheet_offset.hpp"
#include "viewer/sheets/next_place_file.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/label_stock.hpp"

namespace viewer {

struct Sheet {
    int number = 1;
    int first_place = 1;  // the first place that this run's labels take on it
    int labels = 0;       // how many places they take
    int jobs = 0;         // this run's labels handed over for it, those that print nothing too
    std::vector<std::uint8_t> stream;
    std::vector<PrintedLabel> printed;  // the stream's labels, decoded once as they came

    [[nodiscard]] int last_place() const { return first_place + labels - 1; }
};

// Where finished sheets go: a print queue, or a picture file.
class SheetOutlet {
public:
    virtual ~SheetOutlet() = default;
    // At a label's first byte: a fault when no sheet could go out now.
    virtual machine::DeviceFault ready() = 0;
    // Whether the printer's paper is A4, for the stock when none is named.
    [[nodiscard]] virtual bool takes_a4() const { return false; }
    // The sheet in hand has a new label and is not full yet.
    virtual machine::DeviceFault placed(const Sheet& sheet, const LabelStock& stock) = 0;
    // The sheet is done: full, or the run is ending.
    virtual machine::DeviceFault send(const Sheet& sheet, const LabelStock& stock) = 0;
    // A sheet that went out before this port began (the carried labels of
    // SheetChoice): a queue has printed it, a picture holds it.
    virtual void carry(const Sheet& /*sheet*/) {}
    // Every carried sheet has come: a picture is drawn with them.
    virtual machine::DeviceFault carried(const LabelStock& /*stock*/) { return machine::DeviceFault::none; }
    // For the notes: "queue Laser", "labels.pdf".
    [[nodiscard]] virtual std::string destination() const = 0;
    [[nodiscard]] virtual std::string fault_detail() const = 0;
};

// What the port tells the operator after the run (host/printer/sheet_notes.hpp).
using SheetNotes = host::SheetNotes;

struct SheetChoice {
    const LabelStock* stock = nullptr;  // a sheet stock; none: Letter or A4 sheets for the labels' size
    std::optional<int> start;           // the place to begin at, instead of LABELS.NXT's
    std::optional<int> sheet;           // with `start`: the sheet's number, instead of LABELS.NXT's
    std::string destination;            // whose line of LABELS.NXT, as the operator named it
    machine::SheetOffset offset;        // everything drawn on the sheets moved by it
    // The first labels were placed before, by another port, on sheets that
    // went out: they take their places again from `start` on `sheet`, and
    // the sheets they fill are carried, not sent; LABELS.NXT and the notes
    // are left as they are.
    int carried = 0;
    // The run's labels before the first this port gets, for the numbers in
    // the notes about labels.
    int labels_before = 0;
};

class SheetPrinterPort final : public machine::PrinterPort {
public:
    SheetPrinterPort(std::unique_ptr<SheetOutlet> outlet, SheetChoice choice, machine::FileStore& files,
                     SheetNotes& notes, NextPlaceLock lock = {});
    // The sheet in hand goes out.
    ~SheetPrinterPort() override;
    SheetPrinterPort(const SheetPrinterPort&) = delete;
    SheetPrinterPort& operator=(const SheetPrinterPort&) = delete;

    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    machine::DeviceFault end_job() override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

    // The sheet in hand and its stock, once the first label has chosen it.
    [[nodiscard]] const Sheet& sheet_in_hand() const { return sheet_; }
    [[nodiscard]] const LabelStock* stock() const { return stock_; }
    // Where the run's first label went, once it has come.
    [[nodiscard]] const SheetMark& first_mark() const { return first_mark_; }
    // The run's labels on the sheets before the sheet in hand.
    [[nodiscard]] int labels_before_in_hand() const { return labels_placed_ - sheet_.labels; }

private:
    machine::DeviceFault begin(std::span<const std::uint8_t> first_job);
    machine::DeviceFault place(std::vector<std::uint8_t> job, const std::vector<PrintedLabel>& printed);
    void carry(std::span<const std::uint8_t> job, const std::vector<PrintedLabel>& printed);
    machine::DeviceFault end_carrying();
    void note_overruns(std::vector<PrintedLabel> labels, int first_place);
    machine::DeviceFault send_sheet(const Sheet& sheet);
    void start_next_sheet();
    machine::DeviceFault save_mark(const Sheet& from);
    machine::DeviceFault save_mark(const SheetMark& mark);
    machine::DeviceFault outlet_fault(machine::DeviceFault fault);
    void finish();

    std::unique_ptr<SheetOutlet> outlet_;
    SheetChoice choice_;
    machine::FileStore& files_;
    SheetNotes& notes_;
    NextPlaceLock lock_;
    const LabelStock* stock_ = nullptr;  // chosen at the first label: chosen_
    LabelStock chosen_;                  // the stock, moved by the offset
    Sheet sheet_;
    SheetMark first_mark_;
    int carried_left_ = 0;  // of choice_.carried
    std::vector<std::uint8_t> job_;
    bool job_open_ = false;
    std::string detail_;
    int labels_placed_ = 0;  // in this run, for the lines about labels
};

}  // namespace viewer
