// The label stocks: the continuous strip and the sheets built in, in one
// table that the label programs' option check, tagbox's reprint and the
// drawing of tagview and tagscr-draw read alike, with the sheets each label
// size is put on when no stock is named. Stocks read from label template
// files (viewer/sheets/label_templates.hpp, which looks up a name among
// these first) take the same shape. Lengths are in inches, from the page's
// top left corner.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/label_size.hpp"

namespace machine {

// The paper of a printer that takes label sheets.
enum class Paper { letter, a4 };

// A rectangle on the page.
struct Frame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Frame&) const = default;
};

// Labels in rows and columns: `across` by `down`, the first one's top left
// corner at (first_left, first_top), one every pitch.
struct LabelGrid {
    int across = 0;
    int down = 0;
    double first_left = 0;
    double first_top = 0;
    double pitch_across = 0;  // from one label's left edge to the next one's
    double pitch_down = 0;

    [[nodiscard]] int places() const { return across * down; }
};

struct SheetGeometry {
    std::string product;  // the template it follows
    double page_width = 0;
    double page_height = 0;
    double label_width = 0;
    double label_height = 0;
    double corner_radius = 0;
    double markup_margin = 0;      // the template's margin inside each label
    std::vector<LabelGrid> grids;  // one, or several for a sheet of mixed rows; places counted grid by grid
    bool roll = false;             // one page of a roll: page_width is the roll's width, page_height one section

    [[nodiscard]] int labels_per_sheet() const;
    // The label in place `index` (0 is top left, counted across, then down).
    [[nodiscard]] Frame label_frame(int index) const;
};

struct LabelStock {
    std::string name;
    std::string description;                         // one line for --help and --list-stocks
    std::optional<SheetGeometry> sheet;              // none: the continuous strip
    LabelSize size = LabelSize::five_and_a_quarter;  // what the stock's labels are cut for
    std::string source = "built in";                 // where it was found: built in, or a template file
    std::optional<Paper> default_on;                 // the sheet of its size taken on this paper when none is named
};

inline constexpr std::string_view continuous_stock_name = "continuous";

// The bounds of a stock read from a template: no length past 10 m (in
// inches), no more labels a sheet than this (a real sheet holds a few
// hundred; a count far past it would overflow the count of places).
inline constexpr double longest_stock_length = 10000 / 25.4;
inline constexpr int most_labels_a_sheet = 10000;

[[nodiscard]] std::span<const LabelStock> built_in_stocks();
// The built-in stock of that name, matched as stock_key matches names.
[[nodiscard]] const LabelStock* find_built_in_stock(std::string_view name);

// The built-in sheet taken for labels of `size` on `paper` when no stock
// is named (Avery 5197 or L7163 for the 5.25-inch label, 5196 or L7664 for
// the 3.5-inch one).
[[nodiscard]] const LabelStock& default_sheet(LabelSize size, Paper paper);
// The names of both, Letter first: the sheets a run without --stock may
// take places of on a printer whose paper is known at its first label.
[[nodiscard]] std::vector<std::string_view> default_sheet_names(LabelSize size);

// "continuous, letter-525, ...": the built-in stocks' names, and those of
// the sheets among them, as the options' help and refusals list them.
[[nodiscard]] std::string built_in_stock_names();
[[nodiscard]] std::string built_in_sheet_names();

// The refusal of a --start past a sheet's last place: "--start 10 is
// beyond the 9 labels of a letter-35 sheet".
[[nodiscard]] std::string start_beyond_sheet(int start, int places, std::string_view stock_name);

// A stock's name as it is matched: letters in lower case, blanks, dashes
// and underscores left out ("Avery 5196", "avery-5196" and "AVERY5196" are
// one name).
[[nodiscard]] std::string stock_key(std::string_view name);

}  // namespace machine
