// Whether a stock's labels hold the label a program prints, measured by the
// ink it prints: the 5.25-inch layout's widest line (65 condensed
// characters) and its lines below the title line's top, or the 3.5-inch
// layout's widest line (the IBM closing line with the longest owner's name
// its setup takes, 45 condensed characters) and its 33 lines below the title.
// The title, which the DOS layout lets run past any label, is not counted.
// The print starts the printer's 0.1 in inside a label's top left corner,
// or at the template's markup margin where that is larger; on a label too
// small for that the inset shrinks, down to the template's margin but never
// below 0.03 in, so that the print stays on the label.
#pragma once

#include <optional>
#include <string>

#include "machine/sheet_stocks.hpp"

namespace machine {

struct LabelExtent {
    double width = 0;  // inches, from the print's top left corner
    double height = 0;
};

// The longest owner's name that a label program's setup takes: the closing
// line of its label is measured with it.
[[nodiscard]] std::size_t longest_owner_name(LabelSize size);
// The longest the setup of either program takes: DSET is shared, so a name
// typed in the other program's setup is printed too.
[[nodiscard]] std::size_t longest_owner_name_of_any_setup();

// What a label of `size` prints, from its first column and title line.
[[nodiscard]] LabelExtent label_extent(LabelSize size);
// The widest line a label of `size` prints with an owner's name of `owner`
// characters.
[[nodiscard]] double closing_line_width(LabelSize size, std::size_t owner);

// Where the print starts inside a label: the printer's first column and
// title line as the operator lines up the stock; never nearer to the edge
// than `least_print_inset`.
inline constexpr double print_inset = 0.1;
inline constexpr double least_print_inset = 0.03;
[[nodiscard]] double print_inset_of(const SheetGeometry& sheet);

// Why the stock's labels do not hold a label of `size` ("Testco Tiny has
// labels of 2 x 1 in; a 3.5-inch label prints 2.63 x 2.47 in, with the
// least margin of 0.03 in it needs 2.66 x 2.5 in"), or nothing. The
// continuous strip holds either.
[[nodiscard]] std::optional<std::string> fit_problem(const LabelStock& stock, LabelSize size);
// The refusal of such a stock, as every program words it ("stock Avery 5196
// (letter-35) has labels ... (--stock-force draws on it, clipped)"), or
// nothing: none either when `forced` (--stock-force).
[[nodiscard]] std::optional<std::string> fit_refusal(const LabelStock& stock, LabelSize size, bool forced);
// The warning, once at start, for a stock whose labels hold the label but
// not its closing line with the longest owner's name of either setup: "on
// stock Avery 5196 the closing line holds an owner's name of at most 18
// characters; a longer one is clipped at the label's right edge", or nothing.
[[nodiscard]] std::optional<std::string> owner_name_warning(const LabelStock& stock, LabelSize size);

// "525" or "35", as --fits names them.
[[nodiscard]] std::optional<LabelSize> label_size_named(std::string_view name);
[[nodiscard]] std::string_view label_size_name(LabelSize size);

// "2.75 x 2.75 in", or in mm for a template measured in mm.
[[nodiscard]] std::string size_text(double width, double height);
// One length as size_text shows it: "2.44 in".
[[nodiscard]] std::string length_text(double inches);

}  // namespace machine
