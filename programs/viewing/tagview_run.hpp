// The tagview program: reads the stream, renders it, and reports a problem
// as one line on the error stream: exit status 2 for a command line it
// cannot take, 1 for a run that fails (an input that cannot be read or
// holds no labels, an output that cannot be written, a queue that is not
// there or refuses the labels).
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace viewer {

inline constexpr int tagview_failed = 1;
inline constexpr int tagview_bad_use = 2;

int run_tagview(std::span<const std::string_view> args, std::istream& standard_input, std::ostream& out,
                std::ostream& err);

}  // namespace viewer
