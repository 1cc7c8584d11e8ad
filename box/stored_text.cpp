#include "box/stored_text.hpp"

#include <cstdint>
#include <optional>

namespace box {
namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there
// starts none.
std::size_t sequence_at(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    const auto second = static_cast<std::uint8_t>(bytes[at + 1]);
    if (second < low || second > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((static_cast<std::uint8_t>(bytes[at + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

std::optional<std::uint8_t> hex_value(char c)
{
    const std::size_t digit = hex_digits.find(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
    return digit == std::string_view::npos ? std::nullopt : std::optional<std::uint8_t>(digit);
}

// The byte of the escape at `at`, when there is one.
std::optional<std::uint8_t> escape_at(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size() || text[at] != '\\' || text[at + 1] != 'x') {
        return std::nullopt;
    }
    const auto high = hex_value(text[at + 2]);
    const auto low = hex_value(text[at + 3]);
    if (!high || !low) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*high << 4 | *low);
}

void append_escape(std::string& text, std::uint8_t byte)
{
    text += "\\x";
    text += hex_digits[byte >> 4];
    text += hex_digits[byte & 0x0F];
}

bool is_control(std::string_view sequence)
{
    const auto lead = static_cast<std::uint8_t>(sequence[0]);
    if (sequence.size() == 1) {
        return lead < 0x20 || lead == 0x7F;
    }
    // U+0080 to U+009F: C2 80 to C2 9F.
    return sequence.size() == 2 && lead == 0xC2 && static_cast<std::uint8_t>(sequence[1]) < 0xA0;
}

// Printable ASCII without a backslash before an x stands for itself in
// both forms: most names and paths are so, and are taken whole.
bool plain_ascii(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte < 0x20 || byte > 0x7E || (byte == '\\' && at + 1 < bytes.size() && bytes[at + 1] == 'x')) {
            return false;
        }
    }
    return true;
}

std::string escaped(std::string_view bytes, bool controls_too)
{
    if (plain_ascii(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequence_at(bytes, at);
        if (length == 0) {
            append_escape(text, static_cast<std::uint8_t>(bytes[at]));
            ++at;
            continue;
        }
        const std::string_view sequence = bytes.substr(at, length);
        if (escape_at(bytes, at)) {
            append_escape(text, '\\');
        } else if (controls_too && is_control(sequence)) {
            for (const char c : sequence) {
                append_escape(text, static_cast<std::uint8_t>(c));
            }
        } else {
            text += sequence;
        }
        at += length;
    }
    return text;
}

}  // namespace

std::string stored_text(std::string_view bytes)
{
    const bool controls_too = false;
    return escaped(bytes, controls_too);
}

std::string printable_text(std::string_view bytes)
{
    const bool controls_too = true;
    return escaped(bytes, controls_too);
}

std::string original_bytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const auto byte = escape_at(text, at)) {
            bytes += static_cast<char>(*byte);
            at += 4;
        } else {
            bytes += text[at++];
        }
    }
    return bytes;
}

bool is_utf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequence_at(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace box
