#include "host/system/followed_links.hpp"

#include <cerrno>
#include <system_error>

namespace machine {
namespace {

// As many links as the host itself follows in one name.
constexpr int most_links = 40;

}  // namespace

Resolved follow_links(std::filesystem::path path)
{
    for (int hop = 0; hop <= most_links; ++hop) {
        Resolved found{path};
        if (::lstat(path.c_str(), &found.info) != 0) {
            found.error = errno == ENOENT ? 0 : errno;
            return found;
        }
        if (!S_ISLNK(found.info.st_mode)) {
            found.exists = true;
            return found;
        }
        std::error_code failed;
        const auto next = std::filesystem::read_symlink(path, failed);
        if (failed) {
            return {{}, false, {}, failed.value()};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {{}, false, {}, ELOOP};
}

}  // namespace machine
