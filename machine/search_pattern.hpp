// DOS file patterns: "*.*", "READ?E.*", "COMMAND.COM". A pattern becomes an
// eleven-byte template in which '?' matches any byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/drive.hpp"

namespace machine {

// The template of a pattern for the root directory. A drive prefix ("A:")
// and one leading backslash are dropped; a pattern that still names a folder
// gives nothing. Letters are taken in upper case; '*' fills the rest of its
// part with '?'; what stands beyond a part's width is ignored.
[[nodiscard]] std::optional<ShortName> search_template(std::string_view pattern);

[[nodiscard]] bool name_matches(const ShortName& search, const ShortName& name);

// Whether a search with this attribute mask reports an entry with these
// attributes (see Drive::find_first).
[[nodiscard]] bool attributes_match(std::uint8_t attribute_mask, std::uint8_t attributes);

}  // namespace machine
