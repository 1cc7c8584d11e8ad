// The list of `--drive-a @LIST`: a text file naming one disk image a line.
// It is read as the settings file is: only a regular file, opened without
// waiting on whatever else may have taken its name (a FIFO, a device), and
// no larger than a list of many thousand images needs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/system/bounded_file.hpp"

namespace host {

inline constexpr std::size_t longest_image_list = 1 << 20;

using ListText = BoundedText;

[[nodiscard]] ListText read_image_list(const std::filesystem::path& list);

// The images the list's text names, in its order: relative paths taken from
// `folder`, a carriage return before a line end dropped, blank lines passed
// over.
[[nodiscard]] std::vector<std::filesystem::path> images_of_list(std::string_view text,
                                                                const std::filesystem::path& folder);

}  // namespace host
