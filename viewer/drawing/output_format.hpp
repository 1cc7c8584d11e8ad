// The file formats a rendering can be written in, told by the extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace viewer {

enum class OutputFormat { pdf, png, svg };

// .pdf, .png or .svg, in either case.
[[nodiscard]] std::optional<OutputFormat> output_format_of(const std::filesystem::path& path);

// PNG and SVG hold one page: page 1 goes to `output`, page n to NAME-n.EXT
// beside it. A PDF holds them all.
[[nodiscard]] std::filesystem::path page_file(const std::filesystem::path& output, std::size_t page_index);

// Pixels per inch of a PNG.
inline constexpr double png_dots_per_inch = 200.0;

}  // namespace viewer
