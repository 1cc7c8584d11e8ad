/*
 * Takes an exclusive flock on a folder by trying without blocking and sleeping between tries, then
 * hands the locked descriptor to the caller.
 */
#include "host/system/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace host {

std::optional<UniqueFd> lock_folder(const std::filesystem::path& folder, std::chrono::milliseconds patience)
{
    constexpr auto pause = std::chrono::milliseconds(10);
    UniqueFd held(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held.valid()) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
        // The deadline is checked only after a failed try, so zero patience still gives one
        // attempt.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pause);
    }
    return held;
}

}  // namespace host
