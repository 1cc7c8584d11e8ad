// A text or a path as one word of a POSIX shell command line.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>

#include "host/system/shell_word.hpp"

namespace test_kit {

inline std::string shell_quoted(const std::string& text)
{
    return host::shell_word(text);
}

template <std::same_as<std::filesystem::path> Path>
std::string shell_quoted(const Path& path)
{
    return shell_quoted(path.string());
}

}  // namespace test_kit
