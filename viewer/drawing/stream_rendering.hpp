// A whole printer stream rendered: decoded, split into labels, put on the
// stock and written out, page by page as the stream is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/drawing/stream_input.hpp"
#include "viewer/stream/page_layout.hpp"
#include "viewer/stream/stream_layout.hpp"

namespace viewer {

[[nodiscard]] std::vector<Page> pages_of(std::span<const std::uint8_t> stream, const RenderSettings& settings);

// Writes the pages in the format the output's extension names; the problem,
// if any.
[[nodiscard]] std::optional<std::string> render_stream(std::span<const std::uint8_t> stream,
                                                       const RenderSettings& settings,
                                                       const std::filesystem::path& output);
[[nodiscard]] std::optional<std::string> render_source(StreamSource& source, const RenderSettings& settings,
                                                       const std::filesystem::path& output);

// The pages of the source handed to `sink` as each is complete, the source
// read once: the settings name a command set and a sheet stock, so that no
// choice of the layout can change. The reading's problem, if any.
[[nodiscard]] std::optional<std::string> lay_out_once(StreamSource& source, const RenderSettings& settings,
                                                      PageSink& sink);

}  // namespace viewer
