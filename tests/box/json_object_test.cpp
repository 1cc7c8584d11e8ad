#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
