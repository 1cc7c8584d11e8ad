/*
 * Walks a chain of symbolic links one hop at a time, remembering whether a link on the way lay in
 * a proc filesystem.
 */
#include "host/system/followed_links.hpp"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cerrno>
#include <system_error>

namespace host {
namespace {

// As many links as the host itself follows in one name.
constexpr int most_links = 40;

bool in_proc(const std::filesystem::path& folder)
{
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

Resolved follow_links(std::filesystem::path path)
{
    bool open_file_link = false;
    // Hops 0 to 40 allow 41 looks: after 40 links the target is still examined, and a 41st link
    // ends in ELOOP.
    for (int hop = 0; hop <= most_links; ++hop) {
        Resolved found{path};
        found.open_file_link = open_file_link;
        if (::lstat(path.c_str(), &found.info) != 0) {
            // A missing name is no error: `exists` stays false and `path` tells where the file
            // would be created.
            found.error = errno == ENOENT ? 0 : errno;
            return found;
        }
        if (!S_ISLNK(found.info.st_mode)) {
            found.exists = true;
            return found;
        }
        open_file_link = open_file_link || in_proc(path.parent_path());
        std::error_code failed;
        const auto next = std::filesystem::read_symlink(path, failed);
        if (failed) {
            return {{}, false, {}, failed.value()};
        }
        // A relative target counts from the link's own folder: /a/b pointing to c gives /a/c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {{}, false, {}, ELOOP};
}

}  // namespace host
