/*
 * Makes the folder in the constructor and deletes it in the destructor. An empty path_ marks a
 * failed attempt, which leaves nothing to remove.
 */
#include "host/drives/private_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace host {
namespace {

std::filesystem::path temporary_folder()
{
    std::error_code unset;
    std::filesystem::path folder = std::filesystem::temp_directory_path(unset);
    return unset ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

PrivateFolder::PrivateFolder(std::string_view prefix)
{
    std::string pattern = (temporary_folder() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp() writes the chosen name over the X's, so the pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = errno;
        return;
    }
    // Absolute, so that it still names the folder after a change of folder.
    std::error_code unknown;
    path_ = std::filesystem::absolute(pattern, unknown);
    if (unknown) {
        path_ = pattern;
    }
}

PrivateFolder::~PrivateFolder()
{
    if (made()) {
        // Errors are dropped, as a destructor must not throw.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace host
