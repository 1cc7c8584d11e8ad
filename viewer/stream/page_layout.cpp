#include "viewer/stream/page_layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "viewer/stream/paper_units.hpp"

namespace viewer {
namespace {

constexpr double right_margin = 0.1;  // white beyond the longest line on the strip

PlacedText placed(TextRun&& run, double left, double top)
{
    return PlacedText{left + head_inches(run.head), top, head_inches(run.advance), run.style, std::move(run.text),
                      run.length};
}

Page blank_sheet(const SheetGeometry& sheet)
{
    Page page;
    page.width = sheet.page_width;
    page.height = sheet.page_height;
    page.corner_radius = sheet.corner_radius;
    for (int index = 0; index < sheet.labels_per_sheet(); ++index) {
        page.labels.push_back(sheet.label_frame(index));
    }
    return page;
}

Page blank_strip(const StripGeometry& strip, double height)
{
    Page page;
    page.width = strip.width();
    page.height = height;
    page.corner_radius = strip.corner_radius;
    page.strip_width = strip.width();
    const auto slots = static_cast<int>(std::lround(height / strip.pitch));
    for (int slot = 0; slot < slots; ++slot) {
        page.labels.push_back(Frame{strip.margin, slot * strip.pitch, strip.label_width, strip.label_height});
    }
    return page;
}

double page_length(const StripGeometry& strip)
{
    return strip.labels_per_page * strip.pitch;
}

// The strip is cut after the last label that holds text.
double last_page_height(const std::vector<PlacedText>& texts, const StripGeometry& strip)
{
    double bottom = 0;
    for (const auto& text : texts) {
        bottom = std::max(bottom, text.top + cell_height_inch);
    }
    const double slots = std::max(1.0, std::ceil(bottom / strip.pitch));
    return std::min(slots, static_cast<double>(strip.labels_per_page)) * strip.pitch;
}

void widen_to_text(Page& page)
{
    for (const auto& text : page.texts) {
        page.width = std::max(page.width, text.right() + right_margin);
    }
}

}  // namespace

SheetLayout::SheetLayout(const SheetGeometry& sheet, int first_place)
    : sheet_(sheet),
      first_place_(std::clamp(first_place, 0, sheet.labels_per_sheet() - 1)),
      page_(blank_sheet(sheet))
{
    for (int place = 0; place < first_place_; ++place) {
        page_.used_labels.push_back(sheet_.label_frame(place));
    }
}

void SheetLayout::add(TextRun run, bool starts_label, std::int64_t label_top, PageSink& done)
{
    if (starts_label) {
        const int place = first_place_ + labels_++;
        const int per_sheet = sheet_.labels_per_sheet();
        if (place / per_sheet != page_number_) {
            done.take(std::exchange(page_, blank_sheet(sheet_)));
            page_number_ = place / per_sheet;
        }
        frame_ = sheet_.label_frame(place % per_sheet);
        label_top_ = label_top;
    }
    const double top = frame_.top + print_inset_top + paper_inches(run.paper - label_top_);
    page_.texts.push_back(placed(std::move(run), frame_.left + print_inset_left, top));
}

void SheetLayout::finish(PageSink& done)
{
    done.take(std::move(page_));
}

StripLayout::StripLayout(const StripGeometry& strip) : strip_(strip) {}

// The paper only moves forward, so the pages come in order.
void StripLayout::add(TextRun run, PageSink& done)
{
    if (!origin_) {
        origin_ = run.paper;
    }
    const double down = print_inset_top + paper_inches(run.paper - *origin_);
    const auto number = static_cast<std::int64_t>(std::floor(down / page_length(strip_)));
    if (number != page_number_) {
        if (page_number_ >= 0) {
            hand_on(std::exchange(page_, Page{}), done);
        }
        page_ = blank_strip(strip_, page_length(strip_));
        page_number_ = number;
    }
    const double page_top = static_cast<double>(number) * page_length(strip_);
    page_.texts.push_back(placed(std::move(run), strip_.margin + print_inset_left, down - page_top));
}

void StripLayout::finish(PageSink& done)
{
    if (page_number_ < 0) {
        done.take(blank_strip(strip_, strip_.pitch));
        return;
    }
    Page last = blank_strip(strip_, last_page_height(page_.texts, strip_));
    last.texts = std::move(page_.texts);
    hand_on(std::move(last), done);
}

void StripLayout::hand_on(Page page, PageSink& done) const
{
    widen_to_text(page);
    done.take(std::move(page));
}

std::vector<Page> lay_out_on_sheets(std::vector<PrintedLabel> labels, const SheetGeometry& sheet, int first_place)
{
    PageCollector pages;
    SheetLayout layout(sheet, first_place);
    for (auto& label : labels) {
        bool first = true;
        for (auto& run : label.runs) {
            layout.add(std::move(run), std::exchange(first, false), label.top, pages);
        }
    }
    layout.finish(pages);
    return std::move(pages.pages);
}

std::vector<Page> lay_out_on_strip(std::vector<PrintedLabel> labels, const StripGeometry& strip)
{
    PageCollector pages;
    StripLayout layout(strip);
    for (auto& label : labels) {
        for (auto& run : label.runs) {
            layout.add(std::move(run), pages);
        }
    }
    layout.finish(pages);
    return std::move(pages.pages);
}

std::vector<Page> lay_out(std::vector<PrintedLabel> labels, const LabelStock& stock, int start)
{
    if (stock.sheet) {
        return lay_out_on_sheets(std::move(labels), *stock.sheet, start - 1);
    }
    const LabelSize size = label_size_of(labels);
    return lay_out_on_strip(std::move(labels), strip_for(size));
}

}  // namespace viewer
