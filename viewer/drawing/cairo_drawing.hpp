// Pages painted on a cairo surface, and cairo's complaints as problems.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

#include "viewer/stream/page_layout.hpp"

namespace viewer {

inline constexpr double points_per_inch = 72.0;

[[nodiscard]] std::optional<std::string> drawing_problem(cairo_status_t status);

// Paints one page on a surface of `units_per_inch`; the problem, if any.
[[nodiscard]] std::optional<std::string> paint_page(cairo_surface_t* surface, double units_per_inch, const Page& page);

}  // namespace viewer
