// A page drawn as a PNG at png_dots_per_inch, with the resolution in the
// file. The page is drawn with cairo and written with libpng: as 8-bit grey
// when every pixel is a grey (the painter draws nothing else), else as RGB,
// with zlib's fastest level, since a page is mostly white and compresses
// well enough without more effort.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "viewer/stream/page_layout.hpp"

namespace viewer {

// A page of more pixels than this is refused before any is drawn: its
// picture would take four bytes a pixel (a sheet of B0, 1000 x 1414 mm,
// is 88 million).
inline constexpr double most_png_pixels = 134217728;  // 128 Mi

// The problem, if any. The file is written beside its name and renamed
// into place when complete.
[[nodiscard]] std::optional<std::string> write_png(const Page& page, const std::filesystem::path& output);

}  // namespace viewer
