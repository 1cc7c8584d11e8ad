#include "host/printer/picture_target.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>

namespace machine {
namespace {

constexpr std::array picture_extensions{".pdf", ".png", ".svg"};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool names_picture(std::string_view target)
{
    if (target.starts_with('|')) {
        return false;
    }
    const std::string extension = lower(std::filesystem::path(target).extension().string());
    return std::find(picture_extensions.begin(), picture_extensions.end(), extension) != picture_extensions.end();
}

}  // namespace machine
