#include "viewer/sheets/picture_sheet_outlet.hpp"

#include "viewer/sheets/sheet_drawing.hpp"

namespace viewer {

PictureSheetOutlet::PictureSheetOutlet(std::filesystem::path picture, std::string shown_name)
    : picture_(std::move(picture)), shown_name_(std::move(shown_name))
{
}

machine::DeviceFault PictureSheetOutlet::placed(const Sheet& sheet, const LabelStock& stock)
{
    return draw(sheet, stock);
}

machine::DeviceFault PictureSheetOutlet::send(const Sheet& sheet, const LabelStock& stock)
{
    const auto fault = draw(sheet, stock);
    if (fault == machine::DeviceFault::none) {
        done_.push_back(sheet);
    }
    return fault;
}

machine::DeviceFault PictureSheetOutlet::draw(const Sheet& in_hand, const LabelStock& stock)
{
    std::vector<SheetStream> sheets;
    for (const auto& sheet : done_) {
        sheets.push_back({sheet.stream, sheet.first_place});
    }
    sheets.push_back({in_hand.stream, in_hand.first_place});
    if (auto problem = write_sheet_pictures(sheets, stock, picture_)) {
        detail_ = std::move(*problem);
        return machine::DeviceFault::write_fault;
    }
    return machine::DeviceFault::none;
}

}  // namespace viewer
