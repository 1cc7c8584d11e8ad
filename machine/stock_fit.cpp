#include "machine/stock_fit.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace machine {
namespace {

// A template's sizes are rounded to a tenth of a millimetre or so.
constexpr double tolerance = 0.01;

struct SizeName {
    LabelSize size;
    std::string_view name;  // as --fits names it
    std::string_view shown;
    LabelExtent extent;
};

// The 5.25-inch layout's widest line is 65 condensed characters (7/120 in
// each), its fifteen lines reach 1.25 in below the title line's top; the
// 3.5-inch label is filled to its edges.
constexpr std::array sizes{
    SizeName{LabelSize::five_and_a_quarter, "525", "5.25-inch", {65 * 7.0 / 120.0, 1.25}},
    SizeName{LabelSize::three_and_a_half, "35", "3.5-inch", {2.75 - print_inset, 2.75 - print_inset}},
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

LabelExtent label_extent(LabelSize size)
{
    return entry_of(size).extent;
}

double print_inset_of(const SheetGeometry& sheet)
{
    return std::max(print_inset, sheet.markup_margin);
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
    return stock.name + " has labels of " + size_text(sheet.label_width, sheet.label_height) + "; a " +
           std::string(entry_of(size).shown) + " label needs " + size_text(width, height);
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
