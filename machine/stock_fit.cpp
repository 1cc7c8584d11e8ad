#include "machine/stock_fit.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace machine {
namespace {

// A template's sizes are rounded to a tenth of a millimetre or so.
constexpr double tolerance = 0.01;

constexpr double condensed_character = 7.0 / 120.0;
constexpr double list_line = 5.0 / 72.0;
constexpr double title_line = 1.0 / 8.0;
constexpr double cell_height = 9.0 / 72.0;

struct SizeName {
    LabelSize size;
    std::string_view name;  // as --fits names it
    std::string_view shown;
    std::size_t owner;          // the longest owner's name its setup takes
    std::size_t closing_fixed;  // the widest closing line's characters besides the owner's name
    std::size_t widest_other;   // the widest other line below the title, in characters
    double height;              // from the title line's top to the last line's bottom
};

// The 5.25-inch closing line is the date, the bytes free and the owner's
// line, 65 characters with the longest name, as wide as the rules; its
// fifteen lines reach 1.25 in below the title line's top. The 3.5-inch one
// is the bytes free (9 characters for the largest disk), " Free. Library
// of " and the name; its three names a line are 42 characters, and below
// the title come the rule, 30 lines of names, the rule and the closing
// line.
constexpr std::array sizes{
    SizeName{LabelSize::five_and_a_quarter, "525", "5.25-inch", 23, 42, 65, 1.25},
    SizeName{LabelSize::three_and_a_half, "35", "3.5-inch", 18, 27, 42, title_line + 32 * list_line + cell_height},
};

const SizeName& entry_of(LabelSize size)
{
    return *std::find_if(sizes.begin(), sizes.end(), [&](const SizeName& entry) { return entry.size == size; });
}

std::string inches(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", value);
    std::string shown(text.data());
    while (shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

}  // namespace

std::size_t longest_owner_name(LabelSize size)
{
    return entry_of(size).owner;
}

std::size_t longest_owner_name_of_any_setup()
{
    std::size_t longest = 0;
    for (const auto& entry : sizes) {
        longest = std::max(longest, entry.owner);
    }
    return longest;
}

double closing_line_width(LabelSize size, std::size_t owner)
{
    const auto& entry = entry_of(size);
    return static_cast<double>(std::max(entry.closing_fixed + owner, entry.widest_other)) * condensed_character;
}

LabelExtent label_extent(LabelSize size)
{
    const auto& entry = entry_of(size);
    return {closing_line_width(size, entry.owner), entry.height};
}

namespace {

// The margin a label leaves around the print of `size` with the print at
// its top left corner.
double room_for(const SheetGeometry& sheet, LabelSize size)
{
    const LabelExtent extent = label_extent(size);
    return std::min(sheet.label_width - extent.width, sheet.label_height - extent.height);
}

double least_inset_of(const SheetGeometry& sheet)
{
    return std::max(least_print_inset, sheet.markup_margin);
}

}  // namespace

// The usual inset where the label has room for it; on a smaller label as
// much as the label the sheet is cut for leaves, down to the least inset.
double print_inset_of(const SheetGeometry& sheet)
{
    const double least = least_inset_of(sheet);
    if (sheet.markup_margin >= print_inset) {
        return sheet.markup_margin;
    }
    const double room_525 = room_for(sheet, LabelSize::five_and_a_quarter);
    const double room = room_525 + tolerance >= least ? room_525 : room_for(sheet, LabelSize::three_and_a_half);
    return std::clamp(room, least, print_inset);
}

std::optional<std::string> fit_problem(const LabelStock& stock, LabelSize size)
{
    if (!stock.sheet) {
        return std::nullopt;
    }
    const SheetGeometry& sheet = *stock.sheet;
    const LabelExtent extent = label_extent(size);
    const double inset = print_inset_of(sheet);
    const double width = inset + extent.width;
    const double height = inset + extent.height;
    if (sheet.label_width + tolerance >= width && sheet.label_height + tolerance >= height) {
        return std::nullopt;
    }
    const std::string margin = inset == sheet.markup_margin ? "the template's margin of "
                               : inset == print_inset       ? "the printer's margin of "
                               : inset == least_print_inset ? "the least margin of "
                                                            : "a margin of ";
    return stock.name + " has labels of " + size_text(sheet.label_width, sheet.label_height) + "; a " +
           std::string(entry_of(size).shown) + " label prints " + size_text(extent.width, extent.height) + ", with " +
           margin + length_text(inset) + " it needs " + size_text(width, height);
}

std::optional<std::string> owner_name_warning(const LabelStock& stock, LabelSize size)
{
    if (!stock.sheet || fit_problem(stock, size)) {
        return std::nullopt;
    }
    const SheetGeometry& sheet = *stock.sheet;
    const double room = sheet.label_width + tolerance - print_inset_of(sheet);
    const std::size_t longest = longest_owner_name_of_any_setup();
    if (closing_line_width(size, longest) <= room) {
        return std::nullopt;
    }
    std::size_t fits = entry_of(size).owner;
    while (fits < longest && closing_line_width(size, fits + 1) <= room) {
        ++fits;
    }
    return "on stock " + stock.name + " the closing line holds an owner's name of at most " + std::to_string(fits) +
           " characters; a longer one (the other program's setup takes " + std::to_string(longest) +
           ") is clipped at the label's right edge";
}

std::optional<std::string> fit_refusal(const LabelStock& stock, LabelSize size, bool forced)
{
    if (forced) {
        return std::nullopt;
    }
    const auto problem = fit_problem(stock, size);
    if (!problem) {
        return std::nullopt;
    }
    return "stock " + *problem + " (--stock-force draws on it, clipped)";
}

std::optional<LabelSize> label_size_named(std::string_view name)
{
    for (const auto& entry : sizes) {
        if (entry.name == name) {
            return entry.size;
        }
    }
    return std::nullopt;
}

std::string_view label_size_name(LabelSize size)
{
    return entry_of(size).name;
}

std::string size_text(double width, double height)
{
    return inches(width) + " x " + inches(height) + " in";
}

std::string length_text(double value)
{
    return inches(value) + " in";
}

}  // namespace machine
