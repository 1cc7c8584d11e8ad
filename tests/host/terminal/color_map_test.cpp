/*
 * Checks how a terminal's colour count becomes a ColorDepth and how a DOS attribute byte becomes a
 * CellStyle at that depth. Fixed tables pin chosen bytes at the four depths, while two loops run
 * through the sixteen foreground colours. One loop turns the palette index back into red, green
 * and blue with xterm_rgb and compares it with the VGA colour; the other works out the ANSI number
 * by swapping bits. The tests share no state and can run in any order.
 */
#include "host/terminal/color_map.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using host::CellStyle;
using host::ColorDepth;

// The counts sit on both sides of the lower limits: 7 is still none and 8 is eight, 15 is still
// eight and 16 is sixteen. A count between two depths falls to the lower one, so 88 gives sixteen.
// Without has_colors the count does not matter, as 256 then gives none.
TEST(ColorMap, DepthFollowsTheColoursTheTerminalHas)
{
    struct Case {
        bool has_colors;
        int colors;
        ColorDepth expected;
    };
    const std::array cases{
        Case{false, 256, ColorDepth::none},  Case{true, 0, ColorDepth::none},   Case{true, 7, ColorDepth::none},
        Case{true, 8, ColorDepth::eight},    Case{true, 15, ColorDepth::eight}, Case{true, 16, ColorDepth::sixteen},
        Case{true, 88, ColorDepth::sixteen}, Case{true, 256, ColorDepth::many}, Case{true, 1 << 24, ColorDepth::many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colors);
        EXPECT_EQ(host::color_depth(c.has_colors, c.colors), c.expected);
    }
}

// The arguments keep the member order of CellStyle, because the braces fill it by position. The
// flags default to false, so a table row names just the ones it expects to be set.
CellStyle style(int foreground, int background, bool bold = false, bool blink = false, bool reverse = false)
{
    return CellStyle{foreground, background, bold, blink, reverse};
}

TEST(ColorMap, AttributeBytesOnEachDepth)
{
    struct Case {
        std::uint8_t attribute;
        ColorDepth depth;
        CellStyle expected;
    };
    // Bits 0-3 of the byte are the foreground, bits 4-6 the background and bit 7 blink. 0x9E on
    // eight colours thus splits into foreground 14, background 1 and blink: 14 becomes ANSI 11,
    // shown as 3 in bold, and 1 becomes 4. With no colour, both colours are -1 and brightness is
    // dropped, so 0x0F looks like 0x07, but blink stays.
    const std::array cases{
        // light grey on black, white on blue, black on light grey, brown
        Case{0x07, ColorDepth::many, style(248, 16)},
        Case{0x1F, ColorDepth::many, style(231, 19)},
        Case{0x70, ColorDepth::many, style(16, 248)},
        Case{0x06, ColorDepth::many, style(130, 16)},
        // blink bit, and a background that takes bits 4-6 only
        Case{0x8E, ColorDepth::many, style(227, 16, false, true)},
        Case{0xF0, ColorDepth::many, style(16, 248, false, true)},
        // ANSI order: red and blue, cyan and yellow swap places
        Case{0x14, ColorDepth::sixteen, style(1, 4)},
        Case{0x3E, ColorDepth::sixteen, style(11, 6)},
        Case{0x69, ColorDepth::sixteen, style(12, 3)},
        // eight colours: bright foregrounds in bold
        Case{0x0F, ColorDepth::eight, style(7, 0, true)},
        Case{0x0C, ColorDepth::eight, style(1, 0, true)},
        Case{0x04, ColorDepth::eight, style(1, 0)},
        Case{0x9E, ColorDepth::eight, style(3, 4, true, true)},
        // no colour: a background other than black in reverse video
        Case{0x07, ColorDepth::none, style(-1, -1)},
        Case{0x0F, ColorDepth::none, style(-1, -1)},
        Case{0x70, ColorDepth::none, style(-1, -1, false, false, true)},
        Case{0x17, ColorDepth::none, style(-1, -1, false, false, true)},
        Case{0x87, ColorDepth::none, style(-1, -1, false, true)},
    };
    for (const Case& c : cases) {
        // The cast prints the attribute as a number; a uint8_t would be shown as a character.
        SCOPED_TRACE(static_cast<int>(c.attribute));
        EXPECT_EQ(host::cell_style(c.attribute, c.depth), c.expected);
    }
}

struct Rgb {
    int red;
    int green;
    int blue;
};

// The colour that xterm shows for an entry of its 256-colour palette above 15.
Rgb xterm_rgb(int index)
{
    // Entries from 232 on are a grey ramp in steps of 10. Index 248 gives 8 + 10 * 16 = 168, close
    // to the 170 of VGA light grey.
    if (index >= 232) {
        const int level = 8 + 10 * (index - 232);
        return {level, level, level};
    }
    constexpr std::array<int, 6> levels{0, 95, 135, 175, 215, 255};
    // Below the ramp lies a 6x6x6 cube, with red as the highest base-6 digit. Index 130 gives 114,
    // digits 3, 1, 0, so 175, 95, 0 for brown. An index below 16 would make this negative and the
    // array index huge, so callers must rule it out first.
    const int cube = index - 16;
    return {levels[static_cast<std::size_t>(cube / 36)], levels[static_cast<std::size_t>(cube / 6 % 6)],
            levels[static_cast<std::size_t>(cube % 6)]};
}

TEST(ColorMap, PaletteColoursLieNearTheVgaOnes)
{
    // Indexed by the DOS colour number, so the order of the rows matters. Entry 6 is brown, with
    // half the green of a plain dark yellow.
    constexpr std::array<Rgb, 16> vga{{
        {0x00, 0x00, 0x00},
        {0x00, 0x00, 0xAA},
        {0x00, 0xAA, 0x00},
        {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00},
        {0xAA, 0x00, 0xAA},
        {0xAA, 0x55, 0x00},
        {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55},
        {0x55, 0x55, 0xFF},
        {0x55, 0xFF, 0x55},
        {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55},
        {0xFF, 0x55, 0xFF},
        {0xFF, 0xFF, 0x55},
        {0xFF, 0xFF, 0xFF},
    }};
    // The cube has no level at 0x55 or 0xAA; its nearest, 95 and 175, are 10 and 5 away, so an
    // exact match is impossible.
    constexpr int tolerance = 0x10;
    for (int color = 0; color < 16; ++color) {
        SCOPED_TRACE(color);
        const int index = host::cell_style(static_cast<std::uint8_t>(color), ColorDepth::many).foreground;
        // ASSERT rather than EXPECT: a failure must leave the test before xterm_rgb is called with
        // an index it cannot take.
        ASSERT_GE(index, 16);  // 0-15 change with the terminal's theme
        ASSERT_LE(index, 255);
        const Rgb shown = xterm_rgb(index);
        const Rgb wanted = vga[static_cast<std::size_t>(color)];
        EXPECT_LE(std::abs(shown.red - wanted.red), tolerance);
        EXPECT_LE(std::abs(shown.green - wanted.green), tolerance);
        EXPECT_LE(std::abs(shown.blue - wanted.blue), tolerance);
    }
}

// DOS numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
TEST(ColorMap, AnsiColoursAreTheDosOnesWithRedAndBlueBitsSwapped)
{
    for (unsigned color = 0; color < 16; ++color) {
        SCOPED_TRACE(color);
        // The mask 0b1010 keeps green and brightness in place while bits 0 and 2 change places.
        // Colour 6 (0110) becomes 3 (0011), and 12 (1100) becomes 9 (1001).
        const unsigned swapped = (color & 0b1010U) | ((color & 1U) << 2U) | ((color & 4U) >> 2U);
        const auto attribute = static_cast<std::uint8_t>(color);
        EXPECT_EQ(host::cell_style(attribute, ColorDepth::sixteen).foreground, static_cast<int>(swapped));
        // The remainder drops the brightness bit, which eight colours cannot carry in the number:
        // 12 becomes 9 and then 1.
        EXPECT_EQ(host::cell_style(attribute, ColorDepth::eight).foreground, static_cast<int>(swapped % 8));
    }
}

}  // namespace
