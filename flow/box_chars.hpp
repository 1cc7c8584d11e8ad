// The double-line frame characters of the title banner and the setup heading,
// as code page 437 bytes, and the edges drawn with them.
#pragma once

#include <string_view>

#include "console/console.hpp"

namespace flow::box {

inline constexpr std::string_view top_left = "\xC9";      // 201
inline constexpr std::string_view horizontal = "\xCD";    // 205
inline constexpr std::string_view top_right = "\xBB";     // 187
inline constexpr std::string_view vertical = "\xBA";      // 186
inline constexpr std::string_view bottom_left = "\xC8";   // 200
inline constexpr std::string_view bottom_right = "\xBC";  // 188

// One edge of a frame: the corner at `column`, `inner_width` horizontal
// lines after it and the other corner, each corner written with put_line.
inline void edge(console::Console& con, int row, int column, int inner_width, std::string_view left,
                 std::string_view right)
{
    con.locate(row, column);
    con.put_line(left);
    con.locate(row, column + 1);
    for (int i = 0; i < inner_width; ++i) {
        con.put_text(horizontal);
    }
    con.put_line(right);
}

}  // namespace flow::box
