/*
 * Reads the two lengths of a sheet offset, converts each to inches and refuses the whole text if
 * either is malformed or too large. Each length carries its own unit, so one may be in millimetres
 * and the other in inches.
 */
#include "machine/sheet_offset.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace machine {
namespace {

struct Unit {
    std::string_view suffix;
    double inches;
};

constexpr std::array units{Unit{"mm", 1.0 / 25.4}, Unit{"in", 1.0}};

// "1.5mm" is cut to "1.5" and multiplied by 1/25.4, giving about 0.059. Without a suffix the
// factor stays 1, for inches.
std::optional<double> length_of(std::string_view text)
{
    double factor = 1.0;
    for (const auto& unit : units) {
        if (text.ends_with(unit.suffix)) {
            factor = unit.inches;
            text.remove_suffix(unit.suffix.size());
            break;
        }
    }
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the text: "1.5 mm" leaves a blank behind and gives nothing.
    if (text.empty() || problem != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const double inches = value * factor;
    // The limit applies after conversion, so 25mm passes and 26mm does not. from_chars also reads
    // "nan", which the comparison alone would let through.
    if (!std::isfinite(inches) || std::abs(inches) > largest_offset) {
        return std::nullopt;
    }
    return inches;
}

}  // namespace

std::optional<SheetOffset> sheet_offset_of(std::string_view text)
{
    // Split at the first comma; a second one stays in the down part and makes it fail.
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto across = length_of(text.substr(0, comma));
    const auto down = length_of(text.substr(comma + 1));
    if (!across || !down) {
        return std::nullopt;
    }
    return SheetOffset{*across, *down};
}

}  // namespace machine
