// Stand-ins for screen glyphs on a terminal whose character set lacks them
// (a locale that is not Unicode): the letter of the VT100 line-drawing set
// (ncurses' alternate character set) with a similar shape. Double lines
// become single ones.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

[[nodiscard]] std::optional<char> line_drawing_letter(std::uint8_t byte);

}  // namespace host
