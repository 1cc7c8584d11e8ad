// Writing to a descriptor opened non-blocking (a printer device, a FIFO, a
// pipe): waits while the reader is busy, but gives up when it takes nothing
// for a whole time-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

struct TimedWrite {
    std::size_t written = 0;
    int error = 0;           // host error of a failed write, 0 when none
    bool timed_out = false;  // the reader took nothing for a whole time-out

    [[nodiscard]] bool complete() const { return error == 0 && !timed_out; }
};

class ErrorTail;

// The time-out starts again whenever the reader takes some bytes, so a slow
// printer that keeps printing is never cut off. While it waits, what the
// reader writes to `errors` is taken in, so that a print command that has
// much to say goes on reading.
TimedWrite write_within(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds time_out,
                        ErrorTail* errors = nullptr);

}  // namespace host
