/*
 * Places runs of printed text, measured in head and paper steps, on pages measured in inches. Both
 * layouts turn a run into a PlacedText on the page being filled; when a run belongs to a later
 * page, the filled one goes to the PageSink first. The caller has to end with finish, which hands
 * on the last page and, for sheets, tells the last label's overrun. The lay_out functions drive a
 * layout over a whole list and collect its pages.
 */
#include "viewer/stream/page_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "machine/stock_fit.hpp"
#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/sheet_places.hpp"

namespace viewer {
namespace {

constexpr double right_margin = 0.1;         // white beyond the longest line on the strip
// Half of the smallest step Overrun::text can show, so an overrun that counts is printed as at
// least 0.01 in and not as 0.00.
constexpr double overrun_tolerance = 0.005;  // print this close to an edge is on it

PlacedText placed(TextRun&& run, double left, double top)
{
    return PlacedText{left + head_inches(run.head),
                      top,
                      head_inches(run.advance),
                      run.style,
                      std::move(run.text),
                      run.length,
                      std::nullopt};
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
    // Rounded, not cut off: the division may come out just below a whole number and would then
    // lose a label. 9 in at a pitch of 1.5 in gives 6.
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
    // With a pitch of 1.5, text at 1.45 reaches down to 1.45 + 0.125 = 1.575, which takes 2 slots,
    // so the page is 3 in long. The cap matters when the last line's cell hangs over the page end,
    // which would otherwise add a label.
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

double PlacedText::inked_right() const
{
    // A blank is one byte in UTF-8, so the byte count of the blanks at the end can be taken from
    // the character count. Four characters ending in two blanks give left + 2 * advance.
    const auto last = text.find_last_not_of(' ');
    const auto blanks = last == std::string::npos ? text.size() : text.size() - 1 - last;
    return left + (length - static_cast<int>(blanks)) * advance;
}

std::string Overrun::text() const
{
    const auto amount = [](double inches) {
        std::array<char, 16> shown{};
        std::snprintf(shown.data(), shown.size(), "%.2f", inches);
        return std::string(shown.data());
    };
    const auto what = [](int line) { return line == 1 ? std::string("title") : "line " + std::to_string(line); };
    std::string said = "label " + std::to_string(label) + ": ";
    if (right) {
        said += what(right->line) + " runs " + amount(right->inches) + " in past the label's right edge";
    }
    if (right && bottom && bottom->line == right->line) {
        return said + " and " + amount(bottom->inches) + " in past its bottom edge";
    }
    if (bottom) {
        said += (right ? "; " : "") + what(bottom->line) + " runs " + amount(bottom->inches) +
                " in past the label's bottom edge";
    }
    return said;
}

// The start is held to the places of one sheet: 40 on a sheet of 30 becomes 29, the last place
// counted from 0.
SheetLayout::SheetLayout(const SheetGeometry& sheet, const SheetLayoutSetup& setup)
    : sheet_(sheet),
      setup_(setup),
      next_place_(std::clamp(setup.first_place, 0, std::max(sheet.labels_per_sheet() - 1, 0))),
      page_(blank_sheet(sheet_))
{
    for (int place = 0; place < next_place_; ++place) {
        page_.used_labels.push_back(sheet_.label_frame(place));
    }
}

void SheetLayout::add(TextRun run, bool starts_label, std::int64_t label_top, PageSink& done)
{
    if (starts_label) {
        start_label(run, label_top, done);
    }
    if (run.paper != line_paper_) {
        line_paper_ = run.paper;
        ++line_;
    }
    // Measured from the label's own top, so uneven feeding between labels does not add up down the
    // sheet.
    const double top = frame_.top + print_inset_of(sheet_) + paper_inches(run.paper - label_top_);
    auto text = placed(std::move(run), frame_.left + print_inset_of(sheet_), top);
    text.clip = frame_;
    note_overrun(text);
    page_.texts.push_back(std::move(text));
}

// A disk's first label takes the next free place; its second one goes
// beside it, both moving to the next sheet when only one place is left.
void SheetLayout::start_label(const TextRun& title, std::int64_t label_top, PageSink& done)
{
    // The previous label is known to be complete only now, so its overrun is told before this
    // label's begins.
    tell_overrun();
    const bool second_of_disk = labels_ > 0 && title.text.starts_with(second_label_mark);
    const int per_sheet = sheet_.labels_per_sheet();
    if (second_of_disk) {
        // With 30 places and the first label at 29, disk_start gives 30: the first label moves
        // there and this one gets 31.
        const int start = disk_start(disk_first_place_, 2, per_sheet);
        if (start != disk_first_place_) {
            move_to_place(start, done);
        }
    } else {
        disk_first_place_ = next_place_;
    }
    place_ = next_place_++;
    ++labels_;
    // After move_to_place page_number_ already matches, so no second sheet is handed on.
    if (place_ / per_sheet != page_number_) {
        done.take(std::exchange(page_, blank_sheet(sheet_)));
        page_number_ = place_ / per_sheet;
    }
    frame_ = sheet_.label_frame(place_ % per_sheet);
    // Taken after the page change, because move_to_place uses it as an index into the current
    // page_.
    label_texts_ = page_.texts.size();
    label_top_ = label_top;
    line_paper_ = title.paper;
    line_ = 1;
}

// The disk's first label, the last on its sheet, moves to `place` on the
// next sheet, and the sheet goes on without it.
void SheetLayout::move_to_place(int place, PageSink& done)
{
    // frame_ and label_texts_ still describe the first label here; start_label updates them after
    // this call. If that label was the only one on its sheet, the sheet is handed on without text.
    const int per_sheet = sheet_.labels_per_sheet();
    const Frame to = sheet_.label_frame(place % per_sheet);
    std::vector<PlacedText> moving(
        std::make_move_iterator(page_.texts.begin() + static_cast<std::ptrdiff_t>(label_texts_)),
        std::make_move_iterator(page_.texts.end()));
    page_.texts.resize(label_texts_);
    done.take(std::exchange(page_, blank_sheet(sheet_)));
    page_number_ = place / per_sheet;
    for (auto& text : moving) {
        text.left += to.left - frame_.left;
        text.top += to.top - frame_.top;
        text.clip = to;
    }
    page_.texts = std::move(moving);
    disk_first_place_ = place;
    next_place_ = place + 1;
}

void SheetLayout::note_overrun(const PlacedText& text)
{
    if (setup_.overruns == nullptr) {
        return;
    }
    const auto note = [&](std::optional<EdgeOverrun>& edge, double inches) {
        if (inches > overrun_tolerance && (!edge || inches > edge->inches)) {
            edge = EdgeOverrun{line_, inches};
        }
    };
    // Made even when nothing sticks out; tell_overrun drops it if neither edge was noted.
    if (!overrun_) {
        overrun_ = Overrun{labels_, std::nullopt, std::nullopt};
    }
    note(overrun_->right, text.inked_right() - (frame_.left + frame_.width));
    if (text.text.find_first_not_of(' ') != std::string::npos) {
        note(overrun_->bottom, text.top + cell_height_inch - (frame_.top + frame_.height));
    }
}

void SheetLayout::tell_overrun()
{
    if (overrun_ && (overrun_->right || overrun_->bottom) && setup_.overruns != nullptr) {
        setup_.overruns->push_back(*overrun_);
    }
    overrun_.reset();
}

void SheetLayout::finish(PageSink& done)
{
    tell_overrun();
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
    // With 9 in pages, 10.5 in down gives page 1, counted from 0, and a top of 1.5 in on it.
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
    // The page was set up at full length; its texts move to one cut to the length they need.
    Page last = blank_strip(strip_, last_page_height(page_.texts, strip_));
    last.texts = std::move(page_.texts);
    hand_on(std::move(last), done);
}

void StripLayout::hand_on(Page page, PageSink& done) const
{
    // Done when the page is complete, since a later run on it could reach further right.
    widen_to_text(page);
    done.take(std::move(page));
}

std::vector<Page> lay_out_on_sheets(std::vector<PrintedLabel> labels, const SheetGeometry& sheet, int first_place,
                                    std::vector<Overrun>* overruns)
{
    PageCollector pages;
    SheetLayout layout(sheet, {first_place, overruns});
    for (auto& label : labels) {
        bool first = true;
        for (auto& run : label.runs) {
            // The exchange yields true for the first run only, so a label without runs takes no
            // place.
            layout.add(std::move(run), std::exchange(first, false), label.top, pages);
        }
    }
    layout.finish(pages);
    // pages.pages is a member of a local, so a plain return would copy it.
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
    // Read before the labels are moved: within one call the order in which arguments are evaluated
    // is not fixed.
    const LabelSize size = label_size_of(labels);
    return lay_out_on_strip(std::move(labels), strip_for(size));
}

}  // namespace viewer
