// Root-directory entries and find records for catalogue tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/dos_attributes.hpp"
#include "machine/drive.hpp"
#include "machine/short_name.hpp"

namespace test_kit {

// Packs a date as FAT keeps it: years since 1980 from bit 9, the month from bit 5, the day below.
// 1988-03-05 gives 8, 3 and 5, so 0x1065. Nothing is range-checked, so a year before 1980 has no
// valid form.
inline constexpr std::uint16_t dos_date(int year, int month, int day)
{
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Hours from bit 11, minutes from bit 5; 9:05 gives 0x48A0. The low five bits, for seconds, stay
// zero.
inline constexpr std::uint16_t dos_time(int hours, int minutes)
{
    return static_cast<std::uint16_t>((hours << 11) | (minutes << 5));
}

inline machine::DirectoryEntry file_entry(std::string_view name, std::uint32_t size = 0,
                                          std::uint8_t attributes = machine::attribute::archive)
{
    return {machine::short_name(name), attributes, dos_time(9, 5), dos_date(1988, 3, 5), size};
}

// A find record as the search fills it.
inline machine::FindRecord find_record(std::string_view name, std::uint8_t attribute, std::uint32_t size,
                                       std::uint16_t date = 0, std::uint16_t time = 0)
{
    namespace at = machine::find_record_offset;
    machine::FindRecord record{};
    record[at::attribute] = attribute;
    record[at::time] = static_cast<std::uint8_t>(time & 0xFF);
    record[at::time + 1] = static_cast<std::uint8_t>(time >> 8);
    record[at::date] = static_cast<std::uint8_t>(date & 0xFF);
    record[at::date + 1] = static_cast<std::uint8_t>(date >> 8);
    // Low byte first, as with the time and date above.
    for (std::size_t i = 0; i < 4; ++i) {
        record[at::size + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    // Stops after 12 characters, the length of an 8.3 name with its dot; after a shorter name the
    // record's initial zeros remain.
    for (std::size_t i = 0; i < name.size() && i < 12; ++i) {
        record[at::name + i] = static_cast<std::uint8_t>(name[i]);
    }
    return record;
}

}  // namespace test_kit
