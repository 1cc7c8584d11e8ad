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
    // The labels that runs before this one printed into the picture (its
    // kept stream before the run): their sheets come first, as a printer's
    // output tray holds them, laid out from the first place, and the run's
    // first sheet, when it goes on with a sheet partly used, shows the
    // earlier labels on it as well.
    void show_earlier(std::vector<PrintedLabel> labels);
    [[nodiscard]] std::string destination() const override { return shown_name_; }
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    // `in_hand` none: only the finished sheets.
    machine::DeviceFault draw(const Sheet* in_hand, const LabelStock& stock, bool finished);
    void note_first(const Sheet& sheet);
    void lay_out_earlier(const LabelStock& stock);
    [[nodiscard]] std::vector<Page> pages_of(const Sheet& sheet, std::vector<PrintedLabel> labels,
                                             const LabelStock& stock) const;

    std::filesystem::path picture_;
    std::string shown_name_;
    std::optional<OutputFormat> format_;
    std::unique_ptr<Picture> drawn_;
    bool start_over_ = true;             // the picture is to be written from its start
    std::vector<Sheet> done_;            // their streams, for a picture that must start over
    std::vector<PrintedLabel> earlier_;  // of the runs before
    bool earlier_laid_out_ = false;
    std::vector<Page> earlier_pages_;         // the earlier sheets before the last
    std::optional<Page> earlier_last_;        // the last, when the run does not go on with it
    std::vector<PrintedLabel> earlier_tail_;  // the labels on the last, when the run goes on with it
    std::optional<int> first_sheet_;          // the number of the run's first sheet
    bool goes_on_ = false;                    // it was partly used before the run
    std::string detail_;
};

}  // namespace viewer
