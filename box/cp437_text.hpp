// Names and disk names from a disk or the keyboard are code page 437 bytes;
// the catalogue keeps them as UTF-8 text, each byte as the glyph the PC's
// screen shows for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/utf8.hpp"

namespace box {

[[nodiscard]] std::string text_from_cp437(std::string_view bytes);

// The code points of UTF-8 text; a byte that starts no valid sequence is
// taken as U+FFFD.
[[nodiscard]] std::vector<char32_t> code_points(std::string_view text);
// The UTF-8 of a code point, as the drawn labels write it too.
using machine::append_utf8;

}  // namespace box
