// DOS date and time words, from host times in local time. DOS dates run
// from 1980-01-01 to 2107-12-31 and times have two-second steps, so earlier
// times become 1980-01-01 00:00:00 and later ones 2107-12-31 23:59:58.
#pragma once

#include <cstdint>
#include <ctime>

namespace host {

struct DosStamp {
    std::uint16_t date = 0;  // day bits 0-4, month bits 5-8, years since 1980 bits 9-15
    std::uint16_t time = 0;  // seconds/2 bits 0-4, minutes bits 5-10, hours bits 11-15
    friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

// A broken-down time as std::localtime gives it (tm_year from 1900, tm_mon
// from 0); a leap second counts as second 59.
[[nodiscard]] DosStamp dos_stamp(const std::tm& local);

[[nodiscard]] DosStamp dos_stamp_of_local(std::time_t when);

}  // namespace host
