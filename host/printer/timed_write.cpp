#include "host/printer/timed_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <thread>

#include "host/printer/error_tail.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { ready, timed_out, failed };

int milliseconds_until(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Waits until the descriptor can take bytes, or its reader has gone (the
// next write then tells why), taking in the reader's errors meanwhile.
Wait wait_for_room(int fd, Clock::time_point deadline, int& error, ErrorTail* errors)
{
    for (;;) {
        const bool listening = errors != nullptr && !errors->ended();
        std::array<pollfd, 2> entries{pollfd{fd, POLLOUT, 0}, pollfd{listening ? errors->fd() : -1, POLLIN, 0}};
        const int ready = ::poll(entries.data(), entries.size(), milliseconds_until(deadline));
        if (ready > 0 && entries[1].revents != 0) {
            errors->drain();
        }
        if (ready > 0 && entries[0].revents != 0) {
            return Wait::ready;
        }
        if (ready > 0) {
            continue;
        }
        if (ready == 0) {
            return Wait::timed_out;
        }
        if (errno != EINTR) {
            error = errno;
            return Wait::failed;
        }
    }
}

// Some printer drivers (the parallel port's lp among them) cannot be polled
// and always answer that there is room; a short pause between tries keeps
// the wait for such a printer from spinning.
void pause_briefly(Clock::time_point deadline)
{
    constexpr auto pause = std::chrono::milliseconds(10);
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
}

}  // namespace

TimedWrite write_within(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds time_out,
                        ErrorTail* errors)
{
    TimedWrite result;
    auto deadline = Clock::now() + time_out;
    bool room_reported = false;
    while (result.written < bytes.size()) {
        const auto rest = bytes.subspan(result.written);
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
            deadline = Clock::now() + time_out;
            room_reported = false;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            result.error = errno;
            return result;
        }
        if (Clock::now() >= deadline) {
            result.timed_out = true;
            return result;
        }
        if (room_reported) {
            pause_briefly(deadline);
        }
        const Wait wait = wait_for_room(fd, deadline, result.error, errors);
        room_reported = wait == Wait::ready;
        if (wait != Wait::ready) {
            result.timed_out = wait == Wait::timed_out;
            return result;
        }
    }
    return result;
}

}  // namespace host
