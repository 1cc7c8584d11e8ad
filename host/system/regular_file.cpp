/*
 * Opens a path but hands back a descriptor only when it leads to a regular file. The path is
 * tested before the open, so that a device or FIFO already there is not opened at all, and the
 * descriptor is put to the same test afterwards.
 */
#include "host/system/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/system/descriptor_mode.hpp"
#include "machine/file_store.hpp"

namespace host {
namespace {

constexpr mode_t new_file_mode = 0644;

}  // namespace

int regular_file_refusal(const struct stat& info)
{
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    return S_ISREG(info.st_mode) ? 0 : machine::not_a_regular_file;
}

OpenedFd open_regular(const std::filesystem::path& path, int access)
{
    struct stat info {};
    const bool no_link = (access & O_NOFOLLOW) != 0;
    if ((no_link ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0) {
        // A missing name is let through only with O_CREAT, since the open below then makes the
        // file.
        if (errno != ENOENT || (access & O_CREAT) == 0) {
            return {{}, errno};
        }
    } else if (const int refusal = regular_file_refusal(info); refusal != 0) {
        return {{}, refusal};
    }
    UniqueFd fd(::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, new_file_mode));
    if (!fd.valid()) {
        // ELOOP is how the open reports a link that was put there after the lstat.
        return {{}, errno == ELOOP && no_link ? machine::not_a_regular_file : errno};
    }
    // The name may have changed hands between the look and the open.
    if (::fstat(fd.get(), &info) != 0) {
        return {{}, errno};
    }
    if (const int refusal = regular_file_refusal(info); refusal != 0) {
        return {{}, refusal};
    }
    if (!set_non_blocking(fd.get(), false)) {
        return {{}, errno};
    }
    return {std::move(fd), 0};
}

}  // namespace host
