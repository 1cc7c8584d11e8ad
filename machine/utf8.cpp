/*
 * Appends one code point as UTF-8, choosing one to four bytes by its value and putting six bits
 * into each byte after the first.
 */
#include "machine/utf8.hpp"

#include <cstdint>

namespace machine {

void append_utf8(std::string& text, char32_t character)
{
    const auto code = static_cast<std::uint32_t>(character);
    const auto byte = [](std::uint32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (code < 0x80) {
        text += byte(code);
    } else if (code < 0x800) {
        text += byte(0xC0 | (code >> 6));
        text += byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+2591 becomes E2 96 91: the top four bits give 2, the middle six 16 hex, the last six
        // 11 hex.
        text += byte(0xE0 | (code >> 12));
        text += byte(0x80 | ((code >> 6) & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    } else {
        text += byte(0xF0 | (code >> 18));
        text += byte(0x80 | ((code >> 12) & 0x3F));
        text += byte(0x80 | ((code >> 6) & 0x3F));
        text += byte(0x80 | (code & 0x3F));
    }
}

}  // namespace machine
