// A whole printer stream rendered: decoded, split into labels, put on the
// stock and written out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/command_set.hpp"
#include "viewer/label_stock.hpp"
#include "viewer/page_layout.hpp"

namespace viewer {

struct RenderSettings {
    std::optional<CommandSet> command_set = CommandSet::epson;  // none: told from the stream
    const LabelStock* stock = nullptr;                          // none: the continuous strip
    int start = 1;  // the place on the first sheet for the first label
};

[[nodiscard]] std::vector<Page> pages_of(std::span<const std::uint8_t> stream, const RenderSettings& settings);

// Writes the pages in the format the output's extension names; the problem,
// if any.
[[nodiscard]] std::optional<std::string> render_stream(std::span<const std::uint8_t> stream,
                                                       const RenderSettings& settings,
                                                       const std::filesystem::path& output);

}  // namespace viewer
