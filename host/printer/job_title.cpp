/*
 * Turns code page 437 text into UTF-8 one character at a time, with '?' for control bytes, until
 * the next character would pass the limit.
 */
#include "host/printer/job_title.hpp"

#include <cstdint>

#include "machine/cp437.hpp"

namespace machine {
namespace {

// A code point below U+10000, as every glyph of code page 437 is.
std::string utf8_of(char32_t glyph)
{
    if (glyph < 0x80) {
        return std::string(1, static_cast<char>(glyph));
    }
    if (glyph < 0x800) {
        return {static_cast<char>(0xC0 | (glyph >> 6)), static_cast<char>(0x80 | (glyph & 0x3F))};
    }
    // Three bytes hold 4, 6 and 6 bits: U+2591 becomes E2 96 91.
    return {static_cast<char>(0xE0 | (glyph >> 12)), static_cast<char>(0x80 | ((glyph >> 6) & 0x3F)),
            static_cast<char>(0x80 | (glyph & 0x3F))};
}

std::string character_of(std::uint8_t byte)
{
    if (byte < 0x20 || byte == 0x7F) {
        return "?";
    }
    return utf8_of(cp437_to_unicode(byte));
}

}  // namespace

std::string job_title(std::string_view cp437_text)
{
    std::string title;
    for (const char c : cp437_text) {
        const std::string character = character_of(static_cast<std::uint8_t>(c));
        // The limit counts bytes, and stopping before a character that does not fit whole keeps
        // the title valid UTF-8.
        if (title.size() + character.size() > job_title_limit) {
            break;
        }
        title += character;
    }
    return title;
}

}  // namespace machine
