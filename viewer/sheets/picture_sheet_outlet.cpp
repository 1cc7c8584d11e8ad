#include "viewer/sheets/picture_sheet_outlet.hpp"

#include "viewer/sheets/sheet_drawing.hpp"

namespace viewer {

PictureSheetOutlet::PictureSheetOutlet(std::filesystem::path picture, std::string shown_name)
    : picture_(std::move(picture)), shown_name_(std::move(shown_name)), format_(output_format_of(picture_))
{
    if (format_) {
        drawn_ = open_picture(picture_, *format_);
    }
}

void PictureSheetOutlet::show_earlier(std::vector<PrintedLabel> labels)
{
    earlier_ = std::move(labels);
    earlier_laid_out_ = false;
    start_over_ = true;
}

void PictureSheetOutlet::note_first(const Sheet& sheet)
{
    if (!first_sheet_) {
        first_sheet_ = sheet.number;
        goes_on_ = sheet.first_place > 1;
    }
}

// The earlier labels on sheets from the first place: every sheet but the
// last is finished; the last is the run's first sheet when the run goes on
// with a sheet partly used, which then draws its earlier labels too.
void PictureSheetOutlet::lay_out_earlier(const LabelStock& stock)
{
    if (earlier_laid_out_) {
        return;
    }
    earlier_laid_out_ = true;
    earlier_pages_.clear();
    earlier_last_.reset();
    earlier_tail_.clear();
    if (earlier_.empty()) {
        return;
    }
    earlier_pages_ = sheet_pages(earlier_, stock, 1);
    const auto sheets = earlier_pages_.size();
    const auto pages_of_first = [&](std::size_t count) {
        return sheet_pages({earlier_.begin(), earlier_.begin() + static_cast<std::ptrdiff_t>(count)}, stock, 1).size();
    };
    // The first label on the last sheet: the fewest labels that reach it.
    std::size_t low = 1;
    std::size_t high = earlier_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (pages_of_first(middle) < sheets) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    earlier_tail_.assign(earlier_.begin() + static_cast<std::ptrdiff_t>(low - 1), earlier_.end());
    earlier_last_ = std::move(earlier_pages_.back());
    earlier_pages_.pop_back();
}

std::vector<Page> PictureSheetOutlet::pages_of(const Sheet& sheet, std::vector<PrintedLabel> labels,
                                               const LabelStock& stock) const
{
    if (goes_on_ && first_sheet_ == sheet.number && earlier_last_) {
        labels.insert(labels.begin(), earlier_tail_.begin(), earlier_tail_.end());
        return sheet_pages(std::move(labels), stock, 1);
    }
    return sheet_pages(std::move(labels), stock, sheet.first_place);
}

machine::DeviceFault PictureSheetOutlet::placed(const Sheet& sheet, const LabelStock& stock)
{
    note_first(sheet);
    return draw(&sheet, stock, false);
}

machine::DeviceFault PictureSheetOutlet::send(const Sheet& sheet, const LabelStock& stock)
{
    note_first(sheet);
    const auto fault = draw(&sheet, stock, true);
    if (fault == machine::DeviceFault::none) {
        carry(sheet);
    }
    return fault;
}

void PictureSheetOutlet::carry(const Sheet& sheet)
{
    note_first(sheet);
    Sheet kept = sheet;
    kept.printed.clear();  // drawn again from the stream only if the picture must start over
    done_.push_back(std::move(kept));
}

machine::DeviceFault PictureSheetOutlet::carried(const LabelStock& stock)
{
    start_over_ = true;
    return draw(nullptr, stock, false);
}

// The finished sheets stay in the picture as they were written; only the
// sheet in hand is drawn. A picture that failed, or was removed, starts
// over with every finished sheet.
machine::DeviceFault PictureSheetOutlet::draw(const Sheet* in_hand, const LabelStock& stock, bool finished)
{
    if (!drawn_) {
        detail_ = "cannot tell the format of '" + picture_.string() + "'";
        return machine::DeviceFault::write_fault;
    }
    if (start_over_ || drawn_->spoilt()) {
        drawn_->start_over();
        lay_out_earlier(stock);
        for (const auto& page : earlier_pages_) {
            drawn_->add_finished(page);
        }
        if (earlier_last_ && !goes_on_) {
            drawn_->add_finished(*earlier_last_);
        }
        for (const auto& sheet : done_) {
            for (const auto& page : pages_of(sheet, labels_in(sheet.stream), stock)) {
                drawn_->add_finished(page);
            }
        }
        start_over_ = false;
    }
    auto pages = in_hand != nullptr ? pages_of(*in_hand, in_hand->printed, stock) : std::vector<Page>();
    if (finished) {
        for (const auto& page : pages) {
            drawn_->add_finished(page);
        }
        pages.clear();
    }
    if (auto problem = drawn_->show(pages)) {
        start_over_ = true;
        detail_ = std::move(*problem);
        return machine::DeviceFault::write_fault;
    }
    return machine::DeviceFault::none;
}

}  // namespace viewer
