#include "viewer/sheets/sheet_printer_port.hpp"

#include "machine/sheet_stocks.hpp"
#include "viewer/sheets/next_place_file.hpp"
#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/page_layout.hpp"
#include "viewer/stream/sheet_places.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace viewer {
namespace {

using machine::DeviceFault;

std::vector<PrintedLabel> labels_of(std::span<const std::uint8_t> job)
{
    return split_labels(interpret(guess_command_set(job), job));
}

int places_on(const LabelStock& stock)
{
    return stock.sheet->labels_per_sheet();
}

Sheet with_job(Sheet sheet, std::span<const std::uint8_t> job, const std::vector<PrintedLabel>& printed)
{
    sheet.labels += static_cast<int>(printed.size());
    ++sheet.jobs;
    sheet.stream.insert(sheet.stream.end(), job.begin(), job.end());
    sheet.printed.insert(sheet.printed.end(), printed.begin(), printed.end());
    return sheet;
}

}  // namespace

SheetPrinterPort::SheetPrinterPort(std::unique_ptr<SheetOutlet> outlet, SheetChoice choice, machine::FileStore& files,
                                   SheetNotes& notes, NextPlaceLock lock)
    : outlet_(std::move(outlet)),
      choice_(std::move(choice)),
      files_(files),
      notes_(notes),
      lock_(std::move(lock)),
      carried_left_(choice_.carried),
      labels_placed_(choice_.labels_before)
{
}

SheetPrinterPort::~SheetPrinterPort()
{
    // files_ and notes_ are references that this call may still write to, so both must outlive the
    // port. Bytes of a job that never reached end_job are not placed.
    finish();
}

DeviceFault SheetPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return DeviceFault::none;
    }
    if (!job_open_) {
        // The outlet is asked once per job, before a byte is kept; after a fault the job stays
        // closed, so the next bytes ask again.
        if (const DeviceFault fault = outlet_fault(outlet_->ready()); fault != DeviceFault::none) {
            return fault;
        }
        job_open_ = true;
    }
    job_.insert(job_.end(), bytes.begin(), bytes.end());
    return DeviceFault::none;
}

DeviceFault SheetPrinterPort::end_job()
{
    if (!job_open_) {
        return DeviceFault::none;
    }
    job_open_ = false;
    auto job = std::move(job_);
    job_.clear();
    auto labels = labels_of(job);
    const bool carried = carried_left_ > 0;
    if (carried) {
        --carried_left_;
    }
    if (labels.empty()) {
        ++sheet_.jobs;  // nothing that prints, but handed over all the same
        return carried ? end_carrying() : DeviceFault::none;
    }
    if (stock_ == nullptr) {
        if (const DeviceFault fault = begin(job); fault != DeviceFault::none) {
            return fault;
        }
    }
    if (carried) {
        carry(job, labels);
        labels_placed_ += static_cast<int>(labels.size());
        return end_carrying();
    }
    const int count = static_cast<int>(labels.size());
    const DeviceFault fault = place(std::move(job), labels);
    if (fault == DeviceFault::none) {
        note_overruns(std::move(labels), sheet_.labels == 0 ? places_on(*stock_) - count : sheet_.last_place() - count);
    }
    return fault;
}

// The lines about labels whose print runs past their edges, numbered in
// the run.
void SheetPrinterPort::note_overruns(std::vector<PrintedLabel> labels, int first_place)
{
    std::vector<Overrun> overruns;
    const int count = static_cast<int>(labels.size());
    static_cast<void>(lay_out_on_sheets(std::move(labels), *stock_->sheet, first_place, &overruns));
    for (auto& overrun : overruns) {
        // The layout numbers labels from 1 within the job: label 2 of a job that follows 5 placed
        // labels is told as label 7.
        overrun.label += labels_placed_;
        notes_.about_labels.push_back(overrun.text());
    }
    labels_placed_ += count;
}

// The stock, and where its sheet stands.
DeviceFault SheetPrinterPort::begin(std::span<const std::uint8_t> first_job)
{
    const NextPlaceRead stored = read_next_places(files_);
    if (stored.fault != DeviceFault::none && !choice_.start) {
        detail_ = stored.detail;
        return stored.fault;
    }
    chosen_ =
        moved_stock(choice_.stock != nullptr
                        ? *choice_.stock
                        : machine::default_sheet(label_size_of(labels_of(first_job)),
                                                 outlet_->takes_a4() ? machine::Paper::a4 : machine::Paper::letter),
                    choice_.offset);
    stock_ = &chosen_;
    const auto mark_stored = stored.lines ? mark_for(*stored.lines, choice_.destination, stock_->name) : std::nullopt;
    const SheetMark mark = starting_mark(*stock_, mark_stored, choice_.start, choice_.sheet);
    sheet_ = Sheet{mark.sheet, mark.place, 0, sheet_.jobs, {}, {}};
    first_mark_ = mark;
    return DeviceFault::none;
}

DeviceFault SheetPrinterPort::place(std::vector<std::uint8_t> job, const std::vector<PrintedLabel>& printed)
{
    const int labels = static_cast<int>(printed.size());
    const int places = places_on(*stock_);
    if (disk_start(sheet_.last_place(), labels, places) != sheet_.last_place()) {
        // The disk's labels do not fit the rest of the sheet: it goes out as it is.
        if (sheet_.labels > 0) {
            if (const DeviceFault fault = send_sheet(sheet_); fault != DeviceFault::none) {
                return fault;
            }
        }
        start_next_sheet();
    }
    Sheet joined = with_job(sheet_, job, printed);
    const bool fills_sheet = joined.last_place() == places;
    // The place is recorded first: a label whose place cannot be recorded
    // has not joined the sheet, nor gone out with it.
    const SheetMark after = fills_sheet ? SheetMark{std::string(stock_->name), 1, joined.number + 1}
                                        : SheetMark{std::string(stock_->name), joined.last_place() + 1, joined.number};
    if (const DeviceFault fault = save_mark(after); fault != DeviceFault::none) {
        return fault;
    }
    const DeviceFault fault = fills_sheet ? send_sheet(joined) : outlet_fault(outlet_->placed(joined, *stock_));
    if (fault != DeviceFault::none) {
        const std::string told = detail_;
        static_cast<void>(save_mark(sheet_));  // the place is free again
        detail_ = told;
        return fault;
    }
    sheet_ = std::move(joined);
    if (fills_sheet) {
        start_next_sheet();
    }
    return DeviceFault::none;
}

// A carried label takes its place as place() would give it; the sheets it
// fills are carried, and nothing is recorded or drawn.
void SheetPrinterPort::carry(std::span<const std::uint8_t> job, const std::vector<PrintedLabel>& printed)
{
    const int places = places_on(*stock_);
    if (disk_start(sheet_.last_place(), static_cast<int>(printed.size()), places) != sheet_.last_place()) {
        if (sheet_.labels > 0) {
            outlet_->carry(sheet_);
        }
        start_next_sheet();
    }
    sheet_ = with_job(sheet_, job, printed);
    if (sheet_.last_place() == places) {
        outlet_->carry(sheet_);
        start_next_sheet();
    }
}

// After the last carried label: the sheet it is on went out too (the
// labels after it are on the next), and the outlet has all of them.
DeviceFault SheetPrinterPort::end_carrying()
{
    if (carried_left_ > 0 || stock_ == nullptr) {
        return DeviceFault::none;
    }
    if (sheet_.labels > 0) {
        outlet_->carry(sheet_);
        start_next_sheet();
    }
    return outlet_fault(outlet_->carried(*stock_));
}

DeviceFault SheetPrinterPort::send_sheet(const Sheet& sheet)
{
    if (const DeviceFault fault = outlet_fault(outlet_->send(sheet, *stock_)); fault != DeviceFault::none) {
        return fault;
    }
    notes_.sent.push_back(
        sheet_note(stock_->name, sheet.number, sheet.first_place, sheet.last_place(), outlet_->destination()));
    return DeviceFault::none;
}

void SheetPrinterPort::start_next_sheet()
{
    sheet_ = Sheet{sheet_.number + 1, 1, 0, 0, {}, {}};
}

// LABELS.NXT: the place after the last label of `from`.
DeviceFault SheetPrinterPort::save_mark(const Sheet& from)
{
    // An empty sheet beginning at place 4 has last_place() 3, so the mark is 4 again.
    return save_mark(SheetMark{std::string(stock_->name), from.last_place() + 1, from.number});
}

DeviceFault SheetPrinterPort::save_mark(const SheetMark& mark)
{
    const NextPlaceWritten written = write_next_place(files_, choice_.destination, mark, lock_);
    detail_ = written.detail;
    return written.fault;
}

DeviceFault SheetPrinterPort::outlet_fault(DeviceFault fault)
{
    if (fault != DeviceFault::none) {
        detail_ = outlet_->fault_detail();
    }
    return fault;
}

// The run ends: the sheet in hand goes out. If it cannot, its places are
// free again for the next run.
void SheetPrinterPort::finish()
{
    if (stock_ == nullptr || sheet_.labels == 0) {
        return;
    }
    const Sheet last = sheet_;
    sheet_.labels = 0;
    if (send_sheet(last) == DeviceFault::none) {
        sheet_ = Sheet{last.number + 1, 1, 0, 0, {}, {}};
        return;
    }
    notes_.not_sent.push_back(
        sheet_note(stock_->name, last.number, last.first_place, last.last_place(), outlet_->destination()) +
        " failed: " + detail_);
    // With no labels the mark falls back to first_place: if places 4 to 6 failed to go out, 4 is
    // saved.
    Sheet unprinted = last;
    unprinted.labels = 0;
    static_cast<void>(save_mark(unprinted));
}

}  // namespace viewer
