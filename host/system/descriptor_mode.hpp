// Whether reads and writes on a host file descriptor wait.
#pragma once

#include <fcntl.h>

namespace host {

// Sets or clears O_NONBLOCK on `fd`; false, with errno set, when the host
// refuses.
[[nodiscard]] inline bool set_non_blocking(int fd, bool non_blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, non_blocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

}  // namespace host
