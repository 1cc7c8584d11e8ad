// The end of what a print command writes to its standard error: kept (the
// last few hundred bytes) for the error screen's detail line, and read as
// it comes so that a command with much to say never waits on a full pipe.
#pragma once

#include <chrono>
#include <string>

#include "host/system/unique_fd.hpp"

namespace host {

class ErrorTail {
public:
    static constexpr std::size_t kept_bytes = 512;

    ErrorTail() = default;
    // Takes the reading end of the command's error pipe, set non-blocking.
    explicit ErrorTail(UniqueFd reading);

    [[nodiscard]] int fd() const { return reading_.get(); }
    // True once the command has closed its end.
    [[nodiscard]] bool ended() const { return !reading_.valid(); }
    // Reads whatever is waiting, without waiting.
    void drain();
    // Waits up to `time_out` for something to read, then reads it.
    void wait_and_drain(std::chrono::milliseconds time_out);
    // The last line that is not blank, without its line end.
    [[nodiscard]] std::string last_line() const;

private:
    UniqueFd reading_;
    std::string kept_;
};

}  // namespace host
