// The two programs' profiles: their texts, limits, screen rows, label
// layouts and the label each prints, which picks the stocks that hold it
// and the sheets taken when none is named (machine/sheet_stocks.hpp).
#pragma once

#include <array>
#include <string_view>

#include "record/profile.hpp"

namespace programs {

[[nodiscard]] const record::Profile& tagscr21_profile();
[[nodiscard]] const record::Profile& tagscrsl_profile();

// Both, tagscr21's first.
[[nodiscard]] std::array<const record::Profile*, 2> program_profiles();
// The profile of the program a disk record names ("tagscr21"), or none.
[[nodiscard]] const record::Profile* profile_named(std::string_view program_name);

}  // namespace programs
