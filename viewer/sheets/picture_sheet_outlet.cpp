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

machine::DeviceFault PictureSheetOutlet::placed(const Sheet& sheet, const LabelStock& stock)
{
    return draw(&sheet, stock, false);
}

machine::DeviceFault PictureSheetOutlet::send(const Sheet& sheet, const LabelStock& stock)
{
    const auto fault = draw(&sheet, stock, true);
    if (fault == machine::DeviceFault::none) {
        carry(sheet);
    }
    return fault;
}

void PictureSheetOutlet::carry(const Sheet& sheet)
{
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
        for (const auto& sheet : done_) {
            for (const auto& page : sheet_pages(labels_in(sheet.stream), stock, sheet.first_place)) {
                drawn_->add_finished(page);
            }
        }
        start_over_ = false;
    }
    auto pages = in_hand != nullptr ? sheet_pages(in_hand->printed, stock, in_hand->first_place) : std::vector<Page>();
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
