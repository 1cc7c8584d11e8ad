/*
 * Collects a command's error output from a pipe and picks its last readable line on request. The
 * descriptor doubles as the state: once it is reset, draining and waiting return at once, while
 * the text already kept stays readable.
 */
#include "host/printer/error_tail.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "host/system/descriptor_mode.hpp"

namespace host {
namespace {

constexpr std::string_view blanks = " \t\r\n";

}  // namespace

ErrorTail::ErrorTail(UniqueFd reading) : reading_(std::move(reading))
{
    // drain reads until EAGAIN, so a descriptor that stays blocking could hang it; it is dropped
    // and counts as ended.
    if (!set_non_blocking(reading_.get(), true)) {
        reading_.reset();
    }
}

void ErrorTail::drain()
{
    std::array<char, 4096> chunk{};
    while (reading_.valid()) {
        const ssize_t n = ::read(reading_.get(), chunk.data(), chunk.size());
        if (n > 0) {
            kept_.append(chunk.data(), static_cast<std::size_t>(n));
            // With 500 bytes kept and 100 more read, the oldest 88 go.
            if (kept_.size() > kept_bytes) {
                kept_.erase(0, kept_.size() - kept_bytes);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return;
        }
        reading_.reset();  // the end of the output, or an error that ends it all the same
    }
}

void ErrorTail::wait_and_drain(std::chrono::milliseconds time_out)
{
    if (!reading_.valid()) {
        return;
    }
    pollfd entry{reading_.get(), POLLIN, 0};
    // A hang-up also wakes poll, so drain gets to see the end of the output.
    if (::poll(&entry, 1, static_cast<int>(time_out.count())) > 0) {
        drain();
    }
}

std::string ErrorTail::last_line() const
{
    const std::string_view text(kept_);
    const auto end = text.find_last_not_of(blanks);
    if (end == std::string_view::npos) {
        return {};
    }
    // For "a\n b \n\n" the search starts at the b and finds the line end after a; trimming then
    // leaves "b".
    const auto line_end = text.find_last_of('\n', end);
    auto line = text.substr(line_end == std::string_view::npos ? 0 : line_end + 1);
    line = line.substr(0, line.find_last_not_of(blanks) + 1);
    line.remove_prefix(std::min(line.find_first_not_of(blanks), line.size()));
    return std::string(line);
}

}  // namespace host
