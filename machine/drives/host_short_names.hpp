// 8.3 names for the entries of a host folder, made the way DOS-compatible
// systems make them for long names: upper case; blanks and leading dots
// dropped; the characters that no short name may hold ("+,;=[]", control
// bytes, "*?<>|:\/) and every character outside ASCII replaced by '_'; the
// name part cut to 8 and the part after the last dot to 3. A name that was
// already a short name (apart from case) keeps that name; any other gets a
// numeric tail "~1", "~2", ... (the name part shortened to make room), the
// lowest one that no other entry of the folder has taken.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/drives/drive.hpp"

namespace machine {

struct ShortNameBasis {
    std::string base;       // up to 8 characters, never empty
    std::string extension;  // up to 3 characters
    bool exact = false;     // the long name is this short name, apart from case
};

[[nodiscard]] ShortNameBasis short_name_basis(std::string_view long_name);

// One short name for each long name, in the same order, no two alike. Names
// that need no tail are given out first; tails then go out in list order.
[[nodiscard]] std::vector<ShortName> short_names_for(std::span<const std::string> long_names);

}  // namespace machine
