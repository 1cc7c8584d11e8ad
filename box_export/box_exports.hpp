// The box catalogue written out whole, for a spreadsheet, a program or a
// browser: CSV (RFC 4180: one row an entry with its disk's fields, a header
// row, CRLF line ends; a text cell that begins with = + - @ TAB CR or ' has
// a ' put before it, so that a spreadsheet shows it as text), JSON (an
// array, one object a disk with its entries) and a self-contained HTML page
// (the contents, then a table a disk with its label as SVG whose characters
// are text, and a filter for the rows when scripts run). Every text is
// written in its stored form
// (box/stored_text.hpp), so each output is valid UTF-8.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box/box_store.hpp"

namespace box_export {

enum class Format { csv, json, html };

struct FormatName {
    Format format;
    std::string_view name;
};

inline constexpr std::array format_names{
    FormatName{Format::csv, "csv"},
    FormatName{Format::json, "json"},
    FormatName{Format::html, "html"},
};

[[nodiscard]] std::optional<Format> format_named(std::string_view name);

// Writes every disk of the store to `out`; the store's error, if any.
[[nodiscard]] std::optional<box::StoreError> write_export(box::BoxStore& store, Format format, std::ostream& out);

// The DOS date and time words as ISO text: 1988-03-05, 09:05:00.
[[nodiscard]] std::string iso_date(std::uint16_t date_word);
[[nodiscard]] std::string iso_time(std::uint16_t time_word);

// The attribute byte as six letters, one a bit in a fixed place, '-' for a
// bit not set: R read-only, H hidden, S system, V volume label, D folder,
// A archive ("R-S--A"). The one form of tagbox's lines and the HTML page.
[[nodiscard]] std::string attribute_letters(std::uint8_t attributes);

// A volume serial number as DOS writes it: 1A2B-3C4D.
[[nodiscard]] std::string dos_serial(std::uint32_t serial);

// Text in an HTML page or attribute: its stored form, the markup's
// characters (& < > ") as entities. The one escape of every page.
[[nodiscard]] std::string html_text(std::string_view bytes);

// A field of a record as the exports write it: text, or a number, which may
// be absent (null in JSON, an empty cell in CSV).
struct Field {
    std::string_view name;
    std::variant<std::string, std::optional<std::int64_t>> value;
};
using Fields = std::vector<Field>;

// The one JSON writer of an object: {"disk": 3, "disk_name": "GAMES 1"}.
[[nodiscard]] std::string json_object(const Fields& fields);

// The stored form of `bytes` (box/stored_text.hpp) as a JSON string, quotes
// included: valid UTF-8 whatever the bytes were.
[[nodiscard]] std::string json_string(std::string_view bytes);

}  // namespace box_export
