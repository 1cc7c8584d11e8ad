#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "box_export/box_exports.hpp"

namespace {

// A field is written by its type, never by its name: text of digits stays
// text, a number below zero stays a number, an absent one is null.
TEST(JsonObject, WritesEachFieldByItsType)
{
    const box_export::Fields fields{
        {"disk", std::int64_t{3}},
        {"disk_name", std::string("007")},
        {"size", std::string("-")},
        {"bytes_free", std::int64_t{-1}},
        {"error_number", std::optional<std::int64_t>()},
        {"source_path", std::string("a\"b\\c\x01\xFF")},
    };
    EXPECT_EQ(box_export::json_object(fields),
              R"({"disk": 3, "disk_name": "007", "size": "-", "bytes_free": -1, "error_number": null, )"
              R"("source_path": "a\"b\\c\u0001\\xFF"})");
    EXPECT_EQ(box_export::json_object({}), "{}");
}

// A page's text: the markup's characters as entities, host bytes in their
// stored form (a byte of no UTF-8 as \xHH, a backslash that would read as
// such an escape as \x5C), UTF-8 as it is; plain ASCII, most names, takes
// its own shorter way and must come out the same.
TEST(HtmlText, EscapesTheMarkupAndWritesHostBytesInTheirStoredForm)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"GAME.EXE", "GAME.EXE"},
        {"<b>\"A\" & B</b>", "&lt;b&gt;&quot;A&quot; &amp; B&lt;/b&gt;"},
        {"a\\x41", "a\\x5Cx41"},
        {"C:\\DOS\\FORMAT.COM", "C:\\DOS\\FORMAT.COM"},
        {"caf\xC3\xA9 <\xFF>", "caf\xC3\xA9 &lt;\\xFF&gt;"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(box_export::html_text(bytes), text) << bytes;
    }
}

// The DOS date and time words: each field in its place, zero-padded, the
// seconds doubled, the largest values each field can hold.
TEST(IsoDateAndTime, WriteEachFieldOfTheWords)
{
    const std::vector<std::tuple<std::uint16_t, std::string, std::uint16_t, std::string>> cases{
        {0x1065, "1988-03-05", 0x4820, "09:01:00"},
        {0x0021, "1980-01-01", 0x0000, "00:00:00"},
        {0xFFFF, "2107-15-31", 0xFFFF, "31:63:62"},
        {0x5A8C, "2025-04-12", 0xBF7D, "23:59:58"},
    };
    for (const auto& [date, date_text, time, time_text] : cases) {
        EXPECT_EQ(box_export::iso_date(date), date_text);
        EXPECT_EQ(box_export::iso_time(time), time_text);
    }
}

}  // namespace
