// DOS date and time words from local times, clamped to the DOS range.
#include <gtest/gtest.h>

#include "host/drives/dos_date_time.hpp"

namespace {

// Checks the packing of local times into DOS date and time words. This helper turns calendar
// numbers into a std::tm, the table pairs such times with the words expected from host::dos_stamp,
// and two further tests go through host::dos_stamp_of_local, which starts from a time_t. Times
// outside 1980 to 2107 are expected to give the first or the last stamp of that range.
std::tm local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

struct StampCase {
    const char* what;
    std::tm local;
    std::uint16_t date;
    std::uint16_t time;
};

class DosStamps : public testing::TestWithParam<StampCase> {};

TEST_P(DosStamps, PackTheLocalTime)
{
    const host::DosStamp stamp = host::dos_stamp(GetParam().local);
    EXPECT_EQ(stamp.date, GetParam().date);
    EXPECT_EQ(stamp.time, GetParam().time);
}

// The date word is (year - 1980) << 9 | month << 5 | day, the time word hour << 11 | minute << 5 |
// second / 2. So 0xFF9F is 127, 12, 31 and 0xBF7D is 23, 59, 29. A leap second is held to 59
// first, as 60 / 2 would give 30.
INSTANTIATE_TEST_SUITE_P(
    Table, DosStamps,
    testing::Values(StampCase{"FirstDosDay", local_time(1980, 1, 1, 0, 0, 0), 0x0021, 0x0000},
                    StampCase{"FifthOfMarch1988", local_time(1988, 3, 5, 9, 5, 0), (8 << 9) | (3 << 5) | 5,
                              (9 << 11) | (5 << 5)},
                    StampCase{"SecondsInTwoSecondSteps", local_time(2003, 12, 25, 23, 59, 59),
                              (23 << 9) | (12 << 5) | 25, (23 << 11) | (59 << 5) | 29},
                    StampCase{"LeapSecondCountsAs59", local_time(2016, 12, 31, 23, 59, 60), (36 << 9) | (12 << 5) | 31,
                              (23 << 11) | (59 << 5) | 29},
                    StampCase{"LastDosDay", local_time(2107, 12, 31, 23, 59, 58), 0xFF9F, 0xBF7D},
                    StampCase{"BeforeDosTimeBecomesItsFirstDay", local_time(1979, 12, 31, 23, 59, 59), 0x0021, 0x0000},
                    StampCase{"LongBeforeDosTime", local_time(1900, 6, 1, 12, 0, 0), 0x0021, 0x0000},
                    StampCase{"AfterDosTimeBecomesItsLastSecond", local_time(2108, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D},
                    StampCase{"FarFuture", local_time(2147481747, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D}),
    [](const testing::TestParamInfo<StampCase>& param_info) { return std::string(param_info.param.what); });

TEST(DosStamp, OfAHostTimeUsesLocalTime)
{
    std::tm noon = local_time(1994, 7, 15, 13, 45, 36);
    // -1 lets mktime find out whether summer time holds; the 0 left by local_time would claim
    // standard time and could shift a July hour.
    noon.tm_isdst = -1;
    const std::time_t when = std::mktime(&noon);
    EXPECT_EQ(host::dos_stamp_of_local(when), (host::DosStamp{(14 << 9) | (7 << 5) | 15, (13 << 11) | (45 << 5) | 18}));
}

TEST(DosStamp, OfTimesOutsideTheCalendarIsClamped)
{
    EXPECT_EQ(host::dos_stamp_of_local(std::numeric_limits<std::time_t>::min()), (host::DosStamp{0x0021, 0}));
    EXPECT_EQ(host::dos_stamp_of_local(std::numeric_limits<std::time_t>::max()), (host::DosStamp{0xFF9F, 0xBF7D}));
}

}  // namespace
