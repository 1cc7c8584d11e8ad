// Pages painted on a cairo surface, and cairo's complaints as problems.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "viewer/stream/page_layout.hpp"

namespace viewer {

inline constexpr double points_per_inch = 72.0;

[[nodiscard]] std::optional<std::string> drawing_problem(cairo_status_t status);

// cairo's write function for a surface that writes into a std::string (the
// closure).
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length);

// Paints one page on a surface of `units_per_inch`; the problem, if any.
[[nodiscard]] std::optional<std::string> paint_page(cairo_surface_t* surface, double units_per_inch, const Page& page);

}  // namespace viewer
