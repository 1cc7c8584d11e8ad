// The two programs' profiles: their texts, limits, screen rows and label
// layouts.
#pragma once

#include "flow/profile.hpp"

namespace programs {

[[nodiscard]] const flow::Profile& tagscr21_profile();
[[nodiscard]] const flow::Profile& tagscrsl_profile();

}  // namespace programs
