// Whether a stock's labels hold the label a program prints. The 3.5-inch
// label is 2.75 x 2.75 in; the 5.25-inch one is 4 x 1-7/16 in, of which the
// layout prints at most `needed_525` (an A4 sheet of 99.1 mm labels holds
// it). The print starts at the template's markup margin, or the printer's
// 0.1 in from the label's top left corner where the margin is smaller.
#pragma once

#include <optional>
#include <string>

#include "machine/sheet_stocks.hpp"

namespace machine {

struct LabelExtent {
    double width = 0;  // inches, from the print's top left corner
    double height = 0;
};

// What a label of `size` prints, from its first column and title line.
[[nodiscard]] LabelExtent label_extent(LabelSize size);

// Where the print starts inside a label: the printer's first column and
// title line as the operator lines up the stock.
inline constexpr double print_inset = 0.1;
[[nodiscard]] double print_inset_of(const SheetGeometry& sheet);

// Why the stock's labels do not hold a label of `size` ("Avery 5196
// (letter-35) has labels of 2.75 x 2.75 in; a 5.25-inch label needs 3.80 x
// 1.34 in"), or nothing. The continuous strip holds either.
[[nodiscard]] std::optional<std::string> fit_problem(const LabelStock& stock, LabelSize size);
// The refusal of such a stock, as every program words it ("stock Avery 5196
// (letter-35) has labels ... (--stock-force draws on it, clipped)"), or
// nothing: none either when `forced` (--stock-force).
[[nodiscard]] std::optional<std::string> fit_refusal(const LabelStock& stock, LabelSize size, bool forced);

// "525" or "35", as --fits names them.
[[nodiscard]] std::optional<LabelSize> label_size_named(std::string_view name);
[[nodiscard]] std::string_view label_size_name(LabelSize size);

// "2.75 x 2.75 in", or in mm for a template measured in mm.
[[nodiscard]] std::string size_text(double width, double height);
// One length as size_text shows it: "2.44 in".
[[nodiscard]] std::string length_text(double inches);

}  // namespace machine
