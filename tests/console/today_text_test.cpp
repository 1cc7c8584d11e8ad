/*
 * Checks that the clock's year, month and day come out as month-day-year, padded with zeros.
 */
#include <gtest/gtest.h>

#include "tests/kit/memory_machine.hpp"

namespace {

TEST(TodayText, IsMonthDayYearWithLeadingZeros)
{
    test_kit::MemoryMachine m;
    m.clock.date = {1989, 3, 5};
    EXPECT_EQ(m.con.today_text(), "03-05-1989");
    m.clock.date = {2026, 12, 22};
    EXPECT_EQ(m.con.today_text(), "12-22-2026");
}

}  // namespace
