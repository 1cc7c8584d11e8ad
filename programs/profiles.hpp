// The two programs' profiles: their texts, limits, screen rows and label
// layouts.
#pragma once

#include "record/profile.hpp"

namespace programs {

[[nodiscard]] const record::Profile& tagscr21_profile();
[[nodiscard]] const record::Profile& tagscrsl_profile();

}  // namespace programs
