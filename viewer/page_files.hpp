// Pages written out at true size: a PDF of all pages, or a PNG or SVG file
// for each page (see page_file). Every file is written beside its name and
// renamed into place when complete.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "viewer/output_format.hpp"
#include "viewer/page_layout.hpp"

namespace viewer {

// The problem that stopped the writing, if any.
[[nodiscard]] std::optional<std::string> write_pages(std::span<const Page> pages,
                                                     const std::filesystem::path& output, OutputFormat format);

}  // namespace viewer
