// The label stock a stream is shown on: the continuous strip that goes
// through the dot-matrix printer, or a sheet of labels for a laser or inkjet
// printer. Sheet dimensions are those of the manufacturers' templates
// (Avery 5197 and 5196 on Letter, Avery L7163 and L7664 on A4).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "viewer/stream/label_split.hpp"

namespace viewer {

// A rectangle on the page, in inches from its top left corner.
struct Frame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct SheetGeometry {
    std::string_view product;  // the template it follows
    double page_width = 0;     // inches
    double page_height = 0;
    int across = 0;
    int down = 0;
    double label_width = 0;
    double label_height = 0;
    double first_left = 0;  // top left corner of the first label
    double first_top = 0;
    double pitch_across = 0;  // from one label's left edge to the next one's
    double pitch_down = 0;
    double corner_radius = 0;

    [[nodiscard]] int labels_per_sheet() const { return across * down; }
    // The label in place `index` (0 is top left, counted across, then down).
    [[nodiscard]] Frame label_frame(int index) const;
};

struct LabelStock {
    std::string_view name;
    std::string_view description;  // one line for --help
    std::optional<SheetGeometry> sheet;  // none: the continuous strip
    LabelSize size = LabelSize::five_and_a_quarter;  // what the sheet's labels are cut for
};

[[nodiscard]] std::span<const LabelStock> label_stocks();
[[nodiscard]] const LabelStock* find_label_stock(std::string_view name);
inline constexpr std::string_view continuous_stock_name = "continuous";

// The continuous strip of one label size: labels on a backing with tractor
// holes down both edges, one label every `pitch` inches.
struct StripGeometry {
    double label_width = 0;
    double label_height = 0;
    double pitch = 0;
    double margin = 0;  // backing left and right of the labels, with the tractor holes
    double corner_radius = 0;
    int labels_per_page = 0;

    [[nodiscard]] double width() const { return label_width + 2 * margin; }
};

[[nodiscard]] StripGeometry strip_for(LabelSize size);

// Where the printer's first column and the title line's top stand inside a
// label, as the operator lines the stock up.
inline constexpr double print_inset_left = 0.1;
inline constexpr double print_inset_top = 0.1;

}  // namespace viewer
