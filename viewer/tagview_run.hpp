// The tagview program: reads the stream, renders it, and reports a problem
// as one line on the error stream with exit status 2.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace viewer {

inline constexpr int tagview_failed = 2;

int run_tagview(std::span<const std::string_view> args, std::istream& standard_input, std::ostream& out,
                std::ostream& err);

}  // namespace viewer
