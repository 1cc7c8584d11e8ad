/*
 * Turns code page 437 bytes into UTF-8, and UTF-8 into code points. Damaged UTF-8 does not stop
 * the decoding: U+FFFD stands in for the bad byte and reading goes on from the next one.
 */
#include "box/cp437_text.hpp"

#include <cstdint>

#include "machine/cp437.hpp"

namespace box {
namespace {

constexpr char32_t replacement = 0xFFFD;

// The length of the sequence that `lead` starts, and the bits it gives.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    // 80 to BF only continue a sequence, and C0 and C1 could only start overlong forms, so none of
    // them is a lead.
    if (lead >= 0xC2 && lead < 0xE0) {
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        return 4;
    }
    return 0;
}

}  // namespace

std::string text_from_cp437(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Printable ASCII stands for itself; byte 0 is kept as a blank.
        append_utf8(text, byte >= 32 && byte < 127 ? char32_t{byte} : machine::cp437_to_unicode(byte));
    }
    return text;
}

std::vector<char32_t> code_points(std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequence_length(lead);
        // Checked before the continuation bytes are read, which keeps text[i + k] inside the text.
        if (length == 0 || i + length > text.size()) {
            points.push_back(replacement);
            ++i;
            continue;
        }
        // Drops the length bits of the lead: E2 has length 3, so 0xFF >> 4 leaves 2, and 82 AC
        // after it make the point 20AC.
        char32_t point = length == 1 ? char32_t{lead} : static_cast<char32_t>(lead & (0xFF >> (length + 1)));
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(valid ? point : replacement);
        // Only the lead of a bad sequence is passed over, so C3 41 gives U+FFFD and then A.
        i += valid ? length : 1;
    }
    return points;
}

}  // namespace box
