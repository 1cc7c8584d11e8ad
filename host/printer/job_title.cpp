/*
 * Converts a label name one character at a time, measuring each in UTF-8 before it joins the
 * title.
 */
#include "host/printer/job_title.hpp"

#include <cstdint>

#include "machine/cp437.hpp"
#include "machine/utf8.hpp"

namespace host {
namespace {

std::string character_of(std::uint8_t byte)
{
    if (byte < 0x20 || byte == 0x7F) {
        return "?";
    }
    std::string character;
    machine::append_utf8(character, machine::cp437_to_unicode(byte));
    return character;
}

}  // namespace

std::string job_title(std::string_view cp437_text)
{
    std::string title;
    for (const char c : cp437_text) {
        const std::string character = character_of(static_cast<std::uint8_t>(c));
        // At 254 bytes a two-byte character would make 256, so the title ends there, even if a
        // shorter character follows.
        if (title.size() + character.size() > job_title_limit) {
            break;
        }
        title += character;
    }
    return title;
}

}  // namespace host
