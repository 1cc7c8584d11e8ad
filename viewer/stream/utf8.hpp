// UTF-8 for the glyphs the printer's character set holds.
#pragma once

#include <string>

namespace viewer {

void append_utf8(std::string& text, char32_t character);

}  // namespace viewer
