/*
 * Checks where the console puts text on its screen of 25 rows and 80 columns, and in which
 * colours. Each test writes at the cursor, mostly after placing it with locate, and then compares
 * cells and the cursor's new position. Rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include "tests/kit/memory_machine.hpp"

namespace {

class ScreenPlacement : public ::testing::Test {
protected:
    test_kit::MemoryMachine m;
    console::Console& con = m.con;
    const machine::Cursor& cursor() const { return con.screen().cursor; }
};

TEST_F(ScreenPlacement, ThirteenCharacterItemsFitSixToARow)
{
    for (int i = 0; i < 7; ++i) {
        con.put_text(std::string(12, static_cast<char>('A' + i)) + ".");
    }
    EXPECT_EQ(m.text_at(1, 66, 80), "FFFFFFFFFFFF.  ");
    EXPECT_EQ(m.text_at(2, 1, 14), "GGGGGGGGGGGG. ");
    EXPECT_EQ(cursor().row, 2);
    EXPECT_EQ(cursor().column, 14);
}

TEST_F(ScreenPlacement, NumberIsSignDigitsAndBlank)
{
    con.put_number(std::int32_t{362496});
    EXPECT_EQ(m.text_at(1, 1, 8), " 362496 ");
    EXPECT_EQ(cursor().column, 9);
}

TEST_F(ScreenPlacement, WriteIntoColumnEightyWrapsOnlyOnce)
{
    con.locate(3, 71);
    con.put_text("0123456789");
    EXPECT_EQ(cursor().row, 3);
    // The write has filled column 80 but the cursor is still on row 3. The line end then moves it
    // down once, to row 4 and not row 5.
    con.put_line();
    EXPECT_EQ(cursor().row, 4);
    EXPECT_EQ(cursor().column, 1);
    con.locate(5, 80);
    // Blanks are split at the edge: one fills column 80, the other column 1 of row 6.
    con.put_spaces(2);
    EXPECT_EQ(cursor().row, 6);
    EXPECT_EQ(cursor().column, 2);
}

TEST_F(ScreenPlacement, SpacesTakeTheCountModuloEighty)
{
    // A negative count is taken as 0, not wrapped round: -3 leaves the cursor at column 1. 85
    // leaves 5 blanks, and 80 leaves none.
    const std::pair<int, int> table[] = {{-3, 1}, {0, 1}, {5, 6}, {85, 6}, {80, 1}};
    for (const auto& [n, column] : table) {
        con.locate(1, 1);
        con.put_spaces(n);
        EXPECT_EQ(cursor().column, column) << n;
    }
}

TEST_F(ScreenPlacement, ZonesBeginEveryFourteenColumns)
{
    // An item ending at column 55 gets one blank; at 56 or later a line end.
    con.locate(1, 1);
    con.put_zone(std::string(55, 'x'));
    EXPECT_EQ(cursor().row, 1);
    EXPECT_EQ(cursor().column, 57);
    con.locate(3, 1);
    con.put_zone(std::string(56, 'x'));
    EXPECT_EQ(cursor().row, 4);
    EXPECT_EQ(cursor().column, 1);
    con.locate(5, 2);
    // Starting at column 2, 53 characters end at column 54. The end column decides, not the
    // length.
    con.put_zone(std::string(53, 'p'));
    EXPECT_EQ(cursor().column, 57);
    con.locate(7, 1);
    con.put_zone("ab");
    EXPECT_EQ(cursor().column, 15);
}

TEST_F(ScreenPlacement, LineEndOnRowTwentyFourScrollsTheTextRows)
{
    con.set_colors(7, 1);
    con.locate(1, 1);
    con.put_text("top");
    con.locate(2, 1);
    con.put_text("second");
    con.locate(25, 1);
    con.put_text("status");
    con.locate(24, 1);
    // Rows 1 to 24 move up by one, so "last" ends on row 23, and row 24 is cleared in the current
    // colours, 1 * 16 + 7 = 17h. Row 25 stays out of the scroll.
    con.put_line("last");
    EXPECT_EQ(m.text_at(1, 1, 6), "second");
    EXPECT_EQ(m.text_at(23, 1, 4), "last");
    EXPECT_EQ(m.attribute_at(24, 1), 0x17);
    EXPECT_EQ(m.text_at(25, 1, 6), "status");
    EXPECT_EQ(cursor().row, 24);
}

TEST_F(ScreenPlacement, ColoursMakeTheAttributeByte)
{
    struct Case {
        int foreground, background, attribute;
    };
    // The background keeps its low three bits and the foreground its low four; a foreground of 16
    // or more also sets 80h. For 31 on 9 that is 80h + 10h + 0Fh = 9Fh.
    const Case table[] = {{7, 0, 0x07}, {0, 7, 0x70}, {16, 7, 0xF0}, {1, 0, 0x01}, {31, 9, 0x9F}, {14, 15, 0x7E}};
    for (const auto& c : table) {
        con.set_colors(c.foreground, c.background);
        con.clear_screen();
        EXPECT_EQ(con.cell_color(1, 1), c.attribute);
        EXPECT_EQ(con.cell_color(25, 80), c.attribute);
    }
    con.set_colors(7, 0);
    con.put_text("x");
    EXPECT_EQ(con.cell_color(1, 1), 0x07);
    EXPECT_EQ(con.cell_color(1, 2), 0x7E) << "cells keep the colours they were written in";
}

}  // namespace
