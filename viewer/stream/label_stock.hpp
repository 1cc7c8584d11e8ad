// The label stock a stream is shown on: the continuous strip that goes
// through the dot-matrix printer, or a sheet of labels for a laser or inkjet
// printer.
#pragma once

#include <optional>

#include "machine/sheet_offset.hpp"
#include "machine/sheet_stocks.hpp"
#include "machine/stock_fit.hpp"
#include "viewer/stream/label_split.hpp"

namespace viewer {

// The stocks and their geometry are the machine's one table
// (machine/sheet_stocks.hpp), which the label programs' options
// check names against; a name is looked up there, or among the label
// templates too with viewer::find_stock (viewer/sheets/label_templates.hpp).
using Frame = machine::Frame;
using LabelGrid = machine::LabelGrid;
using SheetGeometry = machine::SheetGeometry;
using LabelStock = machine::LabelStock;
using machine::continuous_stock_name;

// The stock with everything on its sheets moved by `offset` (--offset).
[[nodiscard]] LabelStock moved_stock(LabelStock stock, machine::SheetOffset offset);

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
inline constexpr double print_inset_left = machine::print_inset;
inline constexpr double print_inset_top = machine::print_inset;

}  // namespace viewer
