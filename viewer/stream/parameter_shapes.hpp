// How many bytes follow ESC and its command letter. Most commands take a
// fixed number of parameters; graphics and downloads say their own length in
// two bytes (low, high); tab lists run to a NUL. A command the table does
// not know takes none.
#pragma once

#include <cstdint>

#include "viewer/stream/command_set.hpp"

namespace viewer {

enum class ParameterTail : std::uint8_t {
    none,
    counted,          // the last two leading bytes give a count of data units
    bit_image,        // ESC * m nL nH: the unit follows from the density m
    page_length,      // ESC C n, and one more byte when n is 0 (length in inches)
    user_characters,  // ESC & NUL first last, then 12 bytes for each character
    nul_list,         // bytes up to a NUL, at most `list_limit` of them
};

struct ParameterShape {
    std::uint8_t leading = 0;  // bytes kept as parameters, at most 3
    ParameterTail tail = ParameterTail::none;
    std::uint8_t unit = 1;        // data bytes per counted unit
    std::uint8_t list_limit = 0;  // longest tab list, its NUL not counted

    bool operator==(const ParameterShape&) const = default;
};

[[nodiscard]] ParameterShape parameter_shape(CommandSet set, std::uint8_t letter);

// Data bytes for each column of an ESC * bit image at `density`.
[[nodiscard]] std::uint32_t bit_image_unit(std::uint8_t density);

}  // namespace viewer
