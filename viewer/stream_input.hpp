// The printer stream read whole, from a file or from standard input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <variant>
#include <vector>

namespace viewer {

using StreamBytes = std::vector<std::uint8_t>;

// The bytes, or the problem that stopped the reading.
[[nodiscard]] std::variant<StreamBytes, std::string> read_stream_file(const std::filesystem::path& path);
[[nodiscard]] std::variant<StreamBytes, std::string> read_stream(std::istream& input, std::string_view name);

}  // namespace viewer
