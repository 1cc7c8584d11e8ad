// Sheets drawn into a picture file (`--printer NAME.pdf --stock letter-35`):
// the file shows every sheet of the run as it looks, one page each (a PNG
// or SVG holds the first, NAME-2.png the second, ...), and is brought up to
// date after each label, so nothing is lost when the program is ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "viewer/sheets/sheet_printer_port.hpp"

namespace viewer {

class PictureSheetOutlet final : public SheetOutlet {
public:
    // `shown_name` is the target as the operator named it.
    PictureSheetOutlet(std::filesystem::path picture, std::string shown_name);

    machine::DeviceFault ready() override { return machine::DeviceFault::none; }
    machine::DeviceFault placed(const Sheet& sheet, const LabelStock& stock) override;
    machine::DeviceFault send(const Sheet& sheet, const LabelStock& stock) override;
    [[nodiscard]] std::string destination() const override { return shown_name_; }
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    machine::DeviceFault draw(const Sheet& in_hand, const LabelStock& stock);

    std::filesystem::path picture_;
    std::string shown_name_;
    std::vector<Sheet> done_;
    std::string detail_;
};

}  // namespace viewer
