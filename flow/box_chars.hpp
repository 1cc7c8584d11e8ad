// The double-line frame characters of the title banner and the setup heading,
// as code page 437 bytes.
#pragma once

#include <string_view>

namespace flow::box {

inline constexpr std::string_view top_left = "\xC9";      // 201
inline constexpr std::string_view horizontal = "\xCD";    // 205
inline constexpr std::string_view top_right = "\xBB";     // 187
inline constexpr std::string_view vertical = "\xBA";      // 186
inline constexpr std::string_view bottom_left = "\xC8";   // 200
inline constexpr std::string_view bottom_right = "\xBC";  // 188

}  // namespace flow::box
