/*
 * Reads a file or an open stream to its end in blocks and returns the bytes or a message.
 */
#include "viewer/stream_input.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace viewer {

std::variant<StreamBytes, std::string> read_stream_file(const std::filesystem::path& path)
{
    std::error_code looked;
    // The error code keeps this from throwing; a missing path gives false and is reported by the
    // open below.
    if (std::filesystem::is_directory(path, looked)) {
        return "cannot read '" + path.string() + "': it is a folder";
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return "cannot read '" + path.string() + "': " + std::strerror(errno);
    }
    return read_stream(file, path.string());
}

std::variant<StreamBytes, std::string> read_stream(std::istream& input, std::string_view name)
{
    StreamBytes bytes;
    char block[65536];
    // The last read usually falls short and fails, yet leaves bytes: 70000 bytes come as 65536 and
    // then 4464.
    while (input.read(block, sizeof block) || input.gcount() > 0) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(block);
        bytes.insert(bytes.end(), first, first + input.gcount());
    }
    if (input.bad()) {
        return "cannot read '" + std::string(name) + "'";
    }
    return bytes;
}

}  // namespace viewer
