// UTF-8 for the glyphs of the PC's character set, as the drawn labels and
// the box catalogue write them.
#pragma once

#include <string>

namespace machine {

void append_utf8(std::string& text, char32_t character);

}  // namespace machine
