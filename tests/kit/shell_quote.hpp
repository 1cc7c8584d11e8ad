// A text or a path as one word of a POSIX shell command line.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>

namespace test_kit {

inline std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

template <std::same_as<std::filesystem::path> Path>
std::string shell_quoted(const Path& path)
{
    return shell_quoted(path.string());
}

}  // namespace test_kit
