/*
 * Resolves the folder part through the host and puts the last name back as given; when the host
 * reports an error, it falls back to the text alone.
 */
#include "host/system/absolute_name.hpp"

namespace host {

std::filesystem::path absolute_name(const std::filesystem::path& given)
{
    if (given.empty()) {
        return given;
    }
    std::error_code error;
    const auto absolute = std::filesystem::absolute(given, error);
    if (error) {
        return given;
    }
    const auto name = absolute.filename();
    const bool names_folder = name.empty() || name == "." || name == "..";
    const auto folder = names_folder ? absolute : absolute.parent_path();
    auto resolved = std::filesystem::canonical(folder, error);
    if (error) {
        const auto lexical = absolute.lexically_normal();
        // As text, "/a/b/." becomes "/a/b/", and parent_path cuts that to "/a/b"; the root has no
        // relative path and stays.
        return lexical.has_relative_path() && lexical.filename().empty() ? lexical.parent_path() : lexical;
    }
    return names_folder ? resolved : resolved / name;
}

}  // namespace host
