// The one way a state file of a folder is opened (DSET, LABELS.NXT, the
// sheet locks): what is not a regular file is refused, and the open never
// waits (a FIFO without a writer would hold it for ever); the descriptor
// blocks again once it is known to be a file. With O_NOFOLLOW a link is
// refused too, not followed; with O_CREAT a file that is not there is made
// (mode 0644 less the umask).
#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "host/system/unique_fd.hpp"

namespace host {

struct OpenedFd {
    UniqueFd fd;
    int error = 0;  // a host error, EISDIR for a folder, or not_a_regular_file
};

[[nodiscard]] OpenedFd open_regular(const std::filesystem::path& path, int access);

// What a name must be for a state file: 0, EISDIR for a folder, or
// not_a_regular_file.
[[nodiscard]] int regular_file_refusal(const struct stat& info);

}  // namespace host
