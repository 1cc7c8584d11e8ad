/*
 * Turns labels, whose runs carry head and paper positions in printer units, into pages whose texts
 * stand in inches. On sheets each label is measured from its own title and put in a numbered
 * place, so uneven paper movement between labels has no effect. On the strip all runs are measured
 * from the first label's title, so that movement stays visible. Both ways build blank pages with
 * label outlines first and then move the runs' texts onto them.
 */
#include "viewer/page_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "viewer/paper_units.hpp"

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
    // The height is a whole number of pitches, but the division may land just beside the integer;
    // rounding keeps a 2.9999999 from losing the last outline.
    const auto slots = static_cast<int>(std::lround(height / strip.pitch));
    for (int slot = 0; slot < slots; ++slot) {
        page.labels.push_back(Frame{strip.margin, slot * strip.pitch, strip.label_width, strip.label_height});
    }
    return page;
}

// The strip is cut after the last label that holds text.
double last_page_height(const std::vector<PlacedText>& texts, const StripGeometry& strip)
{
    double bottom = 0;
    for (const auto& text : texts) {
        bottom = std::max(bottom, text.top + cell_height_inch);
    }
    // A text ending 2.2 pitches down needs 3 slots. A page has at least one slot, and text hanging
    // over the page's end does not make it longer than a full page.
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

std::vector<Page> lay_out_on_sheets(std::vector<PrintedLabel> labels, const SheetGeometry& sheet, int first_place)
{
    const auto per_sheet = static_cast<std::size_t>(sheet.labels_per_sheet());
    // A first place outside the sheet is moved to the nearest one on it, so the loops below index
    // within the first page.
    const auto first = static_cast<std::size_t>(std::clamp(first_place, 0, sheet.labels_per_sheet() - 1));
    // Rounds up to whole sheets, counting the used places too: with 6 places a sheet, 5 used and 8
    // labels, (5 + 8 + 5) / 6 gives 3 sheets. No labels still give one sheet.
    const std::size_t sheets = std::max<std::size_t>(1, (first + labels.size() + per_sheet - 1) / per_sheet);
    std::vector<Page> pages(sheets, blank_sheet(sheet));
    for (std::size_t place = 0; place < first; ++place) {
        pages.front().used_labels.push_back(sheet.label_frame(static_cast<int>(place)));
    }
    for (std::size_t index = 0; index < labels.size(); ++index) {
        // Places are numbered on across sheets: with 6 to a sheet, place 13 is slot 1 of page 2,
        // both counted from 0.
        const std::size_t place = first + index;
        const Frame frame = sheet.label_frame(static_cast<int>(place % per_sheet));
        auto& page = pages[place / per_sheet];
        auto& label = labels[index];
        for (auto& run : label.runs) {
            const double top = frame.top + print_inset_top + paper_inches(run.paper - label.top);
            page.texts.push_back(placed(std::move(run), frame.left + print_inset_left, top));
        }
    }
    return pages;
}

std::vector<Page> lay_out_on_strip(std::vector<PrintedLabel> labels, const StripGeometry& strip)
{
    const double page_length = strip.labels_per_page * strip.pitch;
    if (labels.empty()) {
        return {blank_strip(strip, strip.pitch)};
    }
    const std::int64_t origin = labels.front().top;
    // The paper only moves forward, so the pages come in order; a stretch of
    // strip without text makes no page.
    std::vector<Page> pages;
    // No run lies on page -1, so the first run opens a page.
    std::int64_t page_number = -1;
    for (auto& label : labels) {
        for (auto& run : label.runs) {
            const double down = print_inset_top + paper_inches(run.paper - origin);
            const auto number = static_cast<std::int64_t>(std::floor(down / page_length));
            // Compared with the last number rather than counted up: when text jumps from stretch 0
            // to stretch 3, a single page is added and its texts are still placed relative to
            // stretch 3.
            if (number != page_number) {
                pages.push_back(blank_strip(strip, page_length));
                page_number = number;
            }
            const double page_top = static_cast<double>(number) * page_length;
            pages.back().texts.push_back(placed(std::move(run), strip.margin + print_inset_left, down - page_top));
        }
    }
    // The last page is built anew at its cut length, so its texts are taken out first and put back
    // after. There is a last page because split_labels gives every label at least one run.
    auto last_texts = std::move(pages.back().texts);
    pages.back() = blank_strip(strip, last_page_height(last_texts, strip));
    pages.back().texts = std::move(last_texts);
    // Comes after the last page is rebuilt, as the rebuilding resets its width.
    for (auto& page : pages) {
        widen_to_text(page);
    }
    return pages;
}

std::vector<Page> lay_out(std::vector<PrintedLabel> labels, const LabelStock& stock, int start)
{
    if (stock.sheet) {
        return lay_out_on_sheets(std::move(labels), *stock.sheet, start - 1);
    }
    // Measured before the labels are moved into the layout call, which leaves nothing here to
    // measure.
    const LabelSize size = label_size_of(labels);
    return lay_out_on_strip(std::move(labels), strip_for(size));
}

}  // namespace viewer
