// Sheets drawn into a picture file (`--printer NAME.pdf --stock letter-35`):
// the file shows every sheet of the run as it looks, one page each (a PNG
// or SVG holds the first, NAME-2.png the second, ...), and is brought up to
// date after each label, so nothing is lost when the program is ended. A
// finished sheet is written once and kept; only the sheet in hand is drawn
// again, so a label costs the same however many sheets came before.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/picture_follower.hpp"
#include "viewer/sheets/sheet_printer_port.hpp"

namespace viewer {

class PictureSheetOutlet final : public SheetOutlet {
public:
    // `shown_name` is the target as the operator named it.
    PictureSheetOutlet(std::filesystem::path picture, std::string shown_name);

    machine::DeviceFault ready() override { return machine::DeviceFault::none; }
    machine::DeviceFault placed(const Sheet& sheet, const LabelStock& stock) override;
    machine::DeviceFault send(const Sheet& sheet, const LabelStock& stock) override;
    // The sheets that a helper before this one drew: the picture is drawn
    // again with them, so that it goes on where that one left it.
    void carry(const Sheet& sheet) override;
    machine::DeviceFault carried(const LabelStock& stock) override;
    [[nodiscard]] std::string destination() const override { return shown_name_; }
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    // `in_hand` none: only the finished sheets.
    machine::DeviceFault draw(const Sheet* in_hand, const LabelStock& stock, bool finished);

    std::filesystem::path picture_;
    std::string shown_name_;
    std::optional<OutputFormat> format_;
    std::unique_ptr<Picture> drawn_;
    bool start_over_ = true;   // the picture is to be written from its start
    std::vector<Sheet> done_;  // their streams, for a picture that must start over
    std::string detail_;
};

}  // namespace viewer
