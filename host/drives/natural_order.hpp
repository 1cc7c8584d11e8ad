// Names in the order a person sorts them: runs of digits compared as
// numbers ("disk2" before "disk10"), letters without regard to case.
#pragma once

#include <string_view>

namespace host {

[[nodiscard]] bool natural_less(std::string_view a, std::string_view b);

}  // namespace host
