// PNG files say their resolution in a pHYs chunk, so that a viewer or a
// printer shows the picture at its true size.
#pragma once

#include <string>

namespace viewer {

// The PNG with a pHYs chunk for `dots_per_inch` after its header chunk.
// Bytes that do not start like a PNG come back unchanged.
[[nodiscard]] std::string with_resolution(std::string png, double dots_per_inch);

}  // namespace viewer
