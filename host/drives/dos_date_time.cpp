/*
 * Packs local times into DOS words, with dos_stamp_of_local breaking a time down and dos_stamp
 * clamping its year before the fields are shifted into place.
 */
#include "host/drives/dos_date_time.hpp"

#include <algorithm>

namespace host {
namespace {

constexpr int first_year = 1980;
constexpr int last_year = 2107;
constexpr int tm_year_base = 1900;

constexpr DosStamp earliest{(1 << 5) | 1, 0};
constexpr DosStamp latest{((last_year - first_year) << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};

// The year must be 1980 to 2107 to fit its 7 bits: 2020-01-01 is 40 << 9 | 1 << 5 | 1, or 0x5021.
std::uint16_t pack_date(int year, int month, int day)
{
    return static_cast<std::uint16_t>(((year - first_year) << 9) | (month << 5) | day);
}

std::uint16_t pack_time(int hours, int minutes, int seconds)
{
    return static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | (std::min(seconds, 59) / 2));
}

}  // namespace

DosStamp dos_stamp(const std::tm& local)
{
    if (local.tm_year < first_year - tm_year_base) {
        return earliest;
    }
    if (local.tm_year > last_year - tm_year_base) {
        return latest;
    }
    return {pack_date(local.tm_year + tm_year_base, local.tm_mon + 1, local.tm_mday),
            pack_time(local.tm_hour, local.tm_min, local.tm_sec)};
}

DosStamp dos_stamp_of_local(std::time_t when)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        // The conversion fails when the year does not fit tm_year, so the sign tells which end of
        // the range is nearer.
        return when < 0 ? earliest : latest;
    }
    return dos_stamp(local);
}

}  // namespace host
