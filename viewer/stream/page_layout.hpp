// The labels of a stream put on pages of label stock. On a sheet each label
// takes the next free place, from place `start` of the first sheet on; on the
// continuous strip the text stands where the paper had moved to when it was
// printed, and the label outlines follow every label pitch from the first
// title on, so a stream that moves the paper by more or less than the pitch
// shows it creeping across the labels as it would on the printer.
//
// The layouts take the runs one at a time and hand on each page as soon as
// no later run can land on it, so that only the page being filled is held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/stream/label_split.hpp"
#include "viewer/stream/label_stock.hpp"
#include "viewer/stream/print_style.hpp"

namespace viewer {

// A run in page coordinates, inches from the page's top left corner.
struct PlacedText {
    double left = 0;     // the first character cell's left edge
    double top = 0;      // the top of the line the head printed
    double advance = 0;  // width of each character
    PrintStyle style;
    std::string text;           // UTF-8
    int length = 0;             // characters
    std::optional<Frame> clip;  // on a sheet: its label, which the print does not leave

    [[nodiscard]] double right() const { return left + length * advance; }
    // The right edge of the last character that is not a blank.
    [[nodiscard]] double inked_right() const;

    bool operator==(const PlacedText&) const = default;
};

// A line drawn in ink: the calibration sheet's crosses and ruler.
struct Stroke {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;

    bool operator==(const Stroke&) const = default;
};

// Which strikes of the texts a drawing shows: the first stands for the
// characters, the extra ones (emphasis, double strike) are only ink.
enum class Strikes { all, first, extra };

struct Page {
    double width = 0;  // inches
    double height = 0;
    double corner_radius = 0;
    std::vector<Frame> labels;       // outlines of the places for labels
    std::vector<Frame> used_labels;  // places already used before `start`
    std::vector<PlacedText> texts;
    std::vector<Stroke> strokes;
    std::optional<double> strip_width;  // continuous: the backing, with tractor holes down its edges
    // For a printer with the label stock in it: only what the head printed,
    // no paper, outlines or used places.
    bool ink_only = false;
    Strikes strikes = Strikes::all;

    bool operator==(const Page&) const = default;
};

// Where the pages go as they are completed, in order.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void take(Page page) = 0;
};

// How far a line runs past one edge of its label.
struct EdgeOverrun {
    int line = 1;  // of the label, 1 being its title
    double inches = 0;
};

// How far a label's print runs past its edges, the furthest line past each,
// for the line on standard error: "label 7: title runs 0.95 in past the
// label's right edge", "label 2: line 34 runs 0.03 in past the label's
// right edge and 0.1 in past its bottom edge".
struct Overrun {
    int label = 0;  // counted from 1 in the stream
    std::optional<EdgeOverrun> right;
    std::optional<EdgeOverrun> bottom;

    [[nodiscard]] std::string text() const;
};

// What the layout of a sheet takes besides the sheet itself.
struct SheetLayoutSetup {
    int first_place = 0;                       // counted from 0
    std::vector<Overrun>* overruns = nullptr;  // where they go; none: not told
};

// Labels on sheets: each disk's labels on the next free places, across and
// then down, and on to the next sheet when one is full; the two labels of a
// 5.25-inch disk (the second's title marked "#2: ") stay on one sheet as
// the label programs keep them (disk_start in sheet_places.hpp).
class SheetLayout {
public:
    SheetLayout(const SheetGeometry& sheet, const SheetLayoutSetup& setup);

    void add(TextRun run, bool starts_label, std::int64_t label_top, PageSink& done);
    // Hands on the sheet being filled; a stream without labels gets one
    // blank sheet.
    void finish(PageSink& done);

private:
    void start_label(const TextRun& title, std::int64_t label_top, PageSink& done);
    void move_to_place(int place, PageSink& done);
    void note_overrun(const PlacedText& text);
    void tell_overrun();

    SheetGeometry sheet_;
    SheetLayoutSetup setup_;
    int next_place_ = 0;  // counted from the first sheet's place 0
    int place_ = 0;       // of the current label
    int disk_first_place_ = 0;
    int labels_ = 0;
    Page page_;
    int page_number_ = 0;
    Frame frame_;                  // of the current label
    std::size_t label_texts_ = 0;  // where the current label's texts begin on the page
    std::int64_t label_top_ = 0;
    std::int64_t line_paper_ = 0;
    int line_ = 0;
    std::optional<Overrun> overrun_;  // the current label's largest
};

// Labels on the continuous strip: pages of `labels_per_page` label pitches
// from the first title on; a stretch of strip without text makes no page,
// and the strip is cut after the last label that holds text.
class StripLayout {
public:
    explicit StripLayout(const StripGeometry& strip);

    void add(TextRun run, PageSink& done);
    void finish(PageSink& done);

private:
    void hand_on(Page page, PageSink& done) const;

    StripGeometry strip_;
    std::optional<std::int64_t> origin_;  // the paper position of the first title
    std::int64_t page_number_ = -1;
    Page page_;
};

[[nodiscard]] std::vector<Page> lay_out_on_sheets(std::vector<PrintedLabel> labels, const SheetGeometry& sheet,
                                                  int first_place, std::vector<Overrun>* overruns = nullptr);
[[nodiscard]] std::vector<Page> lay_out_on_strip(std::vector<PrintedLabel> labels, const StripGeometry& strip);

// `start` counts from 1: the place on the first sheet that the first label
// goes to. The strip ignores it.
[[nodiscard]] std::vector<Page> lay_out(std::vector<PrintedLabel> labels, const LabelStock& stock, int start);

// The title mark of a 5.25-inch disk's second label.
inline constexpr std::string_view second_label_mark = "#2: ";

// A sink that keeps every page it is given.
class PageCollector final : public PageSink {
public:
    void take(Page page) override { pages.push_back(std::move(page)); }
    std::vector<Page> pages;
};

}  // namespace viewer
