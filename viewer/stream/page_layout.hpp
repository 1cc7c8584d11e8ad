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
    std::string text;  // UTF-8
    int length = 0;    // characters

    [[nodiscard]] double right() const { return left + length * advance; }
};

struct Page {
    double width = 0;  // inches
    double height = 0;
    double corner_radius = 0;
    std::vector<Frame> labels;       // outlines of the places for labels
    std::vector<Frame> used_labels;  // places already used before `start`
    std::vector<PlacedText> texts;
    std::optional<double> strip_width;  // continuous: the backing, with tractor holes down its edges
    // For a printer with the label stock in it: only what the head printed,
    // no paper, outlines or used places.
    bool ink_only = false;
};

// Where the pages go as they are completed, in order.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void take(Page page) = 0;
};

// Labels on sheets: label n of the stream on place first_place + n - 1,
// across and then down, and on to the next sheet when one is full.
class SheetLayout {
public:
    SheetLayout(const SheetGeometry& sheet, int first_place);

    void add(TextRun run, bool starts_label, std::int64_t label_top, PageSink& done);
    // Hands on the sheet being filled; a stream without labels gets one
    // blank sheet.
    void finish(PageSink& done);

private:
    SheetGeometry sheet_;
    int first_place_;
    int labels_ = 0;
    Page page_;
    int page_number_ = 0;
    Frame frame_;  // of the current label
    std::int64_t label_top_ = 0;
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
                                                  int first_place);
[[nodiscard]] std::vector<Page> lay_out_on_strip(std::vector<PrintedLabel> labels, const StripGeometry& strip);

// `start` counts from 1: the place on the first sheet that the first label
// goes to. The strip ignores it.
[[nodiscard]] std::vector<Page> lay_out(std::vector<PrintedLabel> labels, const LabelStock& stock, int start);

// A sink that keeps every page it is given.
class PageCollector final : public PageSink {
public:
    void take(Page page) override { pages.push_back(std::move(page)); }
    std::vector<Page> pages;
};

}  // namespace viewer
