// The units the printer moves in. The head steps in 1/120 inch, so pica
// (10 characters per inch) is 12 steps and condensed (17.1 per inch) 7; the
// paper moves in 1/216 inch, which holds 1/6, 1/8 and n/72 inch exactly.
#pragma once

namespace viewer {

inline constexpr int head_steps_per_inch = 120;
inline constexpr int paper_steps_per_inch = 216;

inline constexpr int pica_advance = 12;
inline constexpr int condensed_advance = 7;

// The print line of a narrow-carriage printer: 8 inches, 80 pica columns.
inline constexpr int print_line_width = 8 * head_steps_per_inch;

inline constexpr int sixth_inch = paper_steps_per_inch / 6;
inline constexpr int eighth_inch = paper_steps_per_inch / 8;
inline constexpr int steps_per_72nd = paper_steps_per_inch / 72;

// A character cell of the 9-pin head: nine dots of 1/72 inch, the capitals
// on the upper seven.
inline constexpr double cell_height_inch = 9.0 / 72.0;
inline constexpr double capital_height_inch = 7.0 / 72.0;

[[nodiscard]] constexpr double head_inches(long long steps)
{
    return static_cast<double>(steps) / head_steps_per_inch;
}

[[nodiscard]] constexpr double paper_inches(long long steps)
{
    return static_cast<double>(steps) / paper_steps_per_inch;
}

}  // namespace viewer
