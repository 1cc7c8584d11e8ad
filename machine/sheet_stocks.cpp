/*
 * Keeps the built-in label stocks in one table and answers questions about them: which stock a
 * name means, which sheet suits a label size and paper, and where each label sits on a page. The
 * lookups and name lists go through the table that stocks() builds on its first call and keeps
 * until the program ends. They hand out pointers, references and views into it rather than copies.
 * Names are compared by their stock_key on both sides, while the geometry methods work from a
 * sheet's own grids and need no table.
 */
#include "machine/sheet_stocks.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace machine {
namespace {

constexpr double letter_width = 8.5;
constexpr double letter_height = 11.0;
constexpr double a4_width = 210.0 / 25.4;
constexpr double a4_height = 297.0 / 25.4;

constexpr double mm(double millimetres)
{
    return millimetres / 25.4;
}

// Wraps the single grid in a list and leaves `roll` at its default of false. The values are filled
// in by position, so their order must follow the fields of SheetGeometry.
SheetGeometry sheet(std::string product, double page_width, double page_height, double width, double height,
                    double round, double margin, LabelGrid grid)
{
    return SheetGeometry{std::move(product), page_width, page_height, width, height, round, margin, {grid}};
}

// The sheets follow the manufacturers' templates: Avery 5197 and 5196 on
// Letter, Avery L7163 and L7664 on A4; each is the sheet of its label size
// on its paper.
const std::array<LabelStock, 5>& stocks()
{
    // The order of the entries is the order in which the name lists show them.
    static const std::array<LabelStock, 5> table{
        LabelStock{std::string(continuous_stock_name), "the strip out of the dot-matrix printer (default)",
                   std::nullopt, LabelSize::five_and_a_quarter, "built in", std::nullopt},
        LabelStock{
            "letter-525", "Avery 5197 on Letter, 12 labels of 4 x 1.5 in (5.25-inch)",
            sheet("Avery 5197", letter_width, letter_height, 4.0, 1.5, 0.0625, 0.0625, {2, 6, 0.1875, 1.0, 4.125, 1.5}),
            LabelSize::five_and_a_quarter, "built in", Paper::letter},
        LabelStock{"a4-525", "Avery L7163 on A4, 14 labels of 99.1 x 38.1 mm (5.25-inch)",
                   sheet("Avery L7163", a4_width, a4_height, mm(99.1), mm(38.1), mm(2.5), 5.0 / 72,
                         {2, 7, mm(4.65), mm(15.15), mm(101.6), mm(38.1)}),
                   LabelSize::five_and_a_quarter, "built in", Paper::a4},
        LabelStock{
            "letter-35", "Avery 5196 on Letter, 9 labels of 2.75 x 2.75 in (3.5-inch)",
            sheet("Avery 5196", letter_width, letter_height, 2.75, 2.75, 0.0625, 0.0625, {3, 3, 0.125, 0.5, 2.75, 3.0}),
            LabelSize::three_and_a_half, "built in", Paper::letter},
        LabelStock{"a4-35", "Avery L7664 on A4, 8 labels of 70 x 71.9 mm (3.5-inch)",
                   sheet("Avery L7664", a4_width, a4_height, mm(70.0), mm(71.9), mm(2.5), 5.0 / 72,
                         {2, 4, mm(17.0), mm(5.0), mm(104.5), mm(72.0)}),
                   LabelSize::three_and_a_half, "built in", Paper::a4},
    };
    return table;
}

}  // namespace

int SheetGeometry::labels_per_sheet() const
{
    int places = 0;
    for (const auto& grid : grids) {
        places += grid.places();
    }
    return places;
}

// Place 5 of letter-35 (3 across) is column 2, row 1: left 0.125 + 2 * 2.75 = 5.625, top 0.5 + 1 *
// 3.0 = 3.5. An index past the last place gives an all-zero frame.
Frame SheetGeometry::label_frame(int index) const
{
    for (const auto& grid : grids) {
        if (index < grid.places()) {
            const int column = index % grid.across;
            const int row = index / grid.across;
            return Frame{grid.first_left + column * grid.pitch_across, grid.first_top + row * grid.pitch_down,
                         label_width, label_height};
        }
        // Makes the index relative to the next grid: after a grid of 6 places, index 7 becomes 1.
        index -= grid.places();
    }
    return Frame{};
}

std::span<const LabelStock> built_in_stocks()
{
    return stocks();
}

const LabelStock* find_built_in_stock(std::string_view name)
{
    const std::string key = stock_key(name);
    const auto& table = stocks();
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const LabelStock& stock) { return stock_key(stock.name) == key; });
    return found == table.end() ? nullptr : &*found;
}

// The result is dereferenced without an end check, so the table must hold a sheet for each size
// and paper asked for. The continuous strip has no `default_on` and so never matches.
const LabelStock& default_sheet(LabelSize size, Paper paper)
{
    const auto& table = stocks();
    return *std::find_if(table.begin(), table.end(),
                         [&](const LabelStock& stock) { return stock.size == size && stock.default_on == paper; });
}

std::vector<std::string_view> default_sheet_names(LabelSize size)
{
    return {default_sheet(size, Paper::letter).name, default_sheet(size, Paper::a4).name};
}

std::string built_in_stock_names()
{
    std::string names;
    for (const auto& stock : stocks()) {
        names += (names.empty() ? "" : ", ") + stock.name;
    }
    return names;
}

std::string built_in_sheet_names()
{
    std::string names;
    for (const auto& stock : stocks()) {
        // The continuous strip has no geometry and is left out here.
        if (stock.sheet) {
            names += (names.empty() ? "" : ", ") + stock.name;
        }
    }
    return names;
}

std::string start_beyond_sheet(int start, int places, std::string_view stock_name)
{
    return "--start " + std::to_string(start) + " is beyond the " + std::to_string(places) + " labels of a " +
           std::string(stock_name) + " sheet";
}

std::string stock_key(std::string_view name)
{
    std::string key;
    for (const char c : name) {
        if (c != ' ' && c != '-' && c != '_' && c != '\t') {
            // The cast keeps bytes above 127 from reaching tolower as negative values, for which
            // it is undefined.
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

}  // namespace machine
