/*
 * Checks the two-way mapping between code page 437 bytes and Unicode characters. Fixed glyphs and
 * ASCII are tried in both directions, control bytes and foreign characters must have no way back,
 * and the high half is compared with iconv where that converter exists.
 */
#include "machine/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstring>
#include <set>

namespace {

using machine::cp437_from_unicode;
using machine::cp437_to_unicode;

// One pair that must hold in both directions, so the glyphs of control bytes do not belong in this
// table.
struct Glyph {
    std::uint8_t byte;
    char32_t character;
};

// Both directions: the six frame characters and a few bytes from each part of the set.
constexpr std::array<Glyph, 14> two_way_glyphs{{
    {201, U'\u2554'},  // ╔
    {205, U'\u2550'},  // ═
    {187, U'\u2557'},  // ╗
    {186, U'\u2551'},  // ║
    {200, U'\u255A'},  // ╚
    {188, U'\u255D'},  // ╝
    {'A', U'A'},
    {' ', U' '},
    {0x80, U'\u00C7'},  // Ç
    {0x9E, U'\u20A7'},  // ₧
    {0xB3, U'\u2502'},  // │
    {0xDB, U'\u2588'},  // █
    {0xE1, U'\u00DF'},  // ß
    {0xFF, U'\u00A0'},  // no-break space
}};

TEST(Cp437, KnownGlyphsBothWays)
{
    for (const Glyph& glyph : two_way_glyphs) {
        SCOPED_TRACE(static_cast<int>(glyph.byte));
        EXPECT_EQ(cp437_to_unicode(glyph.byte), glyph.character);
        EXPECT_EQ(cp437_from_unicode(glyph.character), glyph.byte);
    }
}

TEST(Cp437, ControlBytesShowGraphicGlyphsThatTypingDoesNotGiveBack)
{
    // Byte 0 shows as a blank, and a blank maps back to byte 32, not to 0.
    EXPECT_EQ(cp437_to_unicode(0), U' ');
    EXPECT_EQ(cp437_to_unicode(1), U'\u263A');
    EXPECT_EQ(cp437_to_unicode(13), U'\u266A');
    EXPECT_EQ(cp437_to_unicode(31), U'\u25BC');
    EXPECT_EQ(cp437_to_unicode(127), U'\u2302');
    // Starts at 1 because the blank shown for byte 0 does have a byte, while the glyphs of 1 to 31
    // have none.
    for (int byte = 1; byte < 32; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_FALSE(cp437_from_unicode(cp437_to_unicode(static_cast<std::uint8_t>(byte))));
    }
    EXPECT_FALSE(cp437_from_unicode(U'\u2302'));
}

TEST(Cp437, CharactersOutsideTheSetHaveNoByte)
{
    for (const char32_t character : {U'\0', U'\x1B', U'\x7F', U'\x85', U'\u20AC', U'\u4E2D', U'\U0001F600'}) {
        SCOPED_TRACE(static_cast<unsigned>(character));
        EXPECT_FALSE(cp437_from_unicode(character));
    }
}

TEST(Cp437, PrintableAsciiIsItself)
{
    for (char32_t character = 0x20; character <= 0x7E; ++character) {
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(character)), character);
        EXPECT_EQ(cp437_from_unicode(character), character);
    }
}

TEST(Cp437, HighHalfRoundTripsAndEveryByteHasItsOwnGlyph)
{
    std::set<char32_t> glyphs;
    // Byte 0 is left out: it shares the blank with byte 32 and would count as a repeat.
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << byte << " repeats a glyph";
        // Below 128 the control bytes do not map back, so the round trip is asked of the high half
        // only.
        if (byte >= 128) {
            EXPECT_EQ(cp437_from_unicode(glyph), byte);
        }
    }
}

// The C library's own code page 437 converter as a second opinion on the high half.
TEST(Cp437, HighHalfAgreesWithTheSystemConverter)
{
    // Naming the byte order keeps iconv from writing a byte order mark, so one character fills
    // exactly the four bytes of out.
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    if (converter == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
        GTEST_SKIP() << "no IBM437 converter on this system";
    }
    for (int byte = 128; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        std::array<unsigned char, 4> out{};
        char* in_at = &in;
        // iconv moves the pointers and lowers the counts, so they are set afresh for each byte.
        std::size_t in_left = 1;
        char* out_at = reinterpret_cast<char*>(out.data());
        std::size_t out_left = out.size();
        ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
        // The lowest byte comes first: C7 00 00 00 for byte 0x80 becomes 0xC7.
        const char32_t expected = static_cast<char32_t>(out[0]) | (static_cast<char32_t>(out[1]) << 8U) |
                                  (static_cast<char32_t>(out[2]) << 16U) | (static_cast<char32_t>(out[3]) << 24U);
        EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
    }
    iconv_close(converter);
}

}  // namespace
