/*
 * Checks that scrolling rows 1 to 24 moves cells up with their attributes, fills row 24 with the
 * given blank and leaves row 25 alone.
 */
#include "machine/text_screen.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TextScreen, ScrollMovesRowsUpAndBlanksTheLast)
{
    machine::TextScreen screen;
    screen.set_cell(2, 1, {'A', 0x07});
    screen.set_cell(24, 80, {'Z', 0x1F});
    screen.scroll_up(1, 24, {' ', 0x70});
    EXPECT_EQ(screen.cell(1, 1).character, 'A');
    EXPECT_EQ(screen.cell(23, 80).character, 'Z');
    EXPECT_EQ(screen.cell(23, 80).attribute, 0x1F);
    EXPECT_EQ(screen.cell(24, 80), (machine::Cell{' ', 0x70}));
    EXPECT_EQ(screen.cell(25, 1), machine::Cell{});
}

}  // namespace
