/*
 * Decodes the raw bytes of a find record into padded columns, so that a listing can set the fields
 * side by side without measuring them. decode_find_record cuts the name at its dot and leaves
 * size, date and time to the three text functions, which can also be called alone.
 */
#include "catalog/catalog_entry.hpp"

#include <span>
#include <string_view>

#include "console/number_form.hpp"
#include "machine/little_endian.hpp"

namespace catalog {
namespace {

using console::fit_width;
using machine::little_endian::field16;
using machine::little_endian::field32;
namespace offset = machine::find_record_offset;

constexpr std::size_t name_length = 12;

// The NAME.EXT text before the first zero byte, byte for byte: the sort
// compares the name's own bytes. A byte below 32 can only come from a
// damaged disk; the listings and the label show it as "?".
std::string entry_name(const machine::FindRecord& record)
{
    std::string name;
    for (std::size_t i = 0; i < name_length && record[offset::name + i] != 0; ++i) {
        name += static_cast<char>(record[offset::name + i]);
    }
    return name;
}

// Covers the directory bit (16) alone or with read-only (1) and hidden (2); with any higher bit
// set, the entry is shown with its size.
bool is_directory(std::uint8_t attribute)
{
    return attribute >= 16 && attribute <= 19;
}

std::string two_digits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string leading_blank(int value)
{
    return (value < 10 ? " " : "") + std::to_string(value);
}

}  // namespace

// The result is nine characters wide for every size: 360448 gives one blank, the digits and two
// blanks, and 4294967295 gives " 4194303K". The limits keep the digits within 7 or 9 places,
// without which the unsigned count of blanks would wrap round.
std::string size_text(std::uint32_t size)
{
    if (size < 10'000'000) {
        const std::string digits = std::to_string(size);
        return std::string(7 - digits.size(), ' ') + digits + "  ";
    }
    // More than any floppy holds: as many digits as fit, else kilobytes.
    const std::string digits = size < 1'000'000'000 ? std::to_string(size) : std::to_string(size / 1024) + "K";
    return std::string(9 - digits.size(), ' ') + digits;
}

// The word for 5 March 1988 gives " 3-05-88". From 2000 on the year has three digits, 2007 being
// 107.
std::string date_text_of(std::uint16_t date_word)
{
    const int day = date_word & 0x1F;
    const int month = (date_word >> 5) & 0x0F;
    const int year = (date_word >> 9) + 80;
    return leading_blank(month) + "-" + two_digits(day) + "-" + std::to_string(year);
}

std::string time_text_of(std::uint16_t time_word)
{
    const int minutes = (time_word >> 5) & 0x3F;
    const int hours = time_word >> 11;
    // Hour 0 is shown as 12 and 13 to 23 as 1 to 11, so 0:05 gives "12:05a" and 13:05 gives "
    // 1:05p".
    const int hour = hours == 0 ? 12 : hours > 12 ? hours - 12 : hours;
    const char* suffix = hours >= 13 ? "p" : "a";
    return leading_blank(hour) + ":" + two_digits(minutes) + suffix;
}

CatalogEntry decode_find_record(const machine::FindRecord& record)
{
    const std::string name = entry_name(record);
    const std::uint8_t attribute = record[offset::attribute];
    const auto dot = name.find('.');
    const std::size_t split = dot == std::string::npos ? 8 : dot;
    CatalogEntry entry;
    // The directories "." and ".." begin with the dot, so splitting there would leave the name
    // empty; they stay whole in the name field.
    if (is_directory(attribute) && dot == 0) {
        entry.name_field = fit_width(name, 8);
        entry.ext_field = fit_width("", 5);
    } else {
        entry.name_field = fit_width(std::string_view(name).substr(0, split), 8);
        // Without a dot a short name ends before the split, and the test keeps substr from
        // starting past its end, which would throw.
        const std::string_view after = split < name.size() ? std::string_view(name).substr(split + 1) : "";
        entry.ext_field = fit_width(after.substr(0, 3), 5);
    }
    entry.size_field =
        is_directory(attribute) ? fit_width("  <DIR>", 9) : size_text(field32<offset::size>(std::span(record)));
    entry.date_text = date_text_of(field16<offset::date>(std::span(record)));
    entry.time_text = time_text_of(field16<offset::time>(std::span(record)));
    return entry;
}

}  // namespace catalog
