// One find record turned into the fixed-width texts of a catalogue entry.
#pragma once

#include <cstdint>
#include <string>

#include "machine/drive.hpp"

namespace catalog {

struct CatalogEntry {
    std::string name_field;  // 8 characters
    std::string ext_field;   // 5 characters
    std::string size_field;  // 9 characters
    std::string date_text;   // m-dd-yy, the year as years since 1900
    std::string time_text;   // h:mm and a or p
};

[[nodiscard]] CatalogEntry decode_find_record(const machine::FindRecord& record);

[[nodiscard]] std::string size_text(std::uint32_t size);
[[nodiscard]] std::string date_text_of(std::uint16_t date_word);
[[nodiscard]] std::string time_text_of(std::uint16_t time_word);

}  // namespace catalog
