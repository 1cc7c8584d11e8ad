/*
 * Runs a shell command for each label and feeds it the label through a pipe. The first bytes in
 * send() start the command, and end_job() closes its input and waits for it to end. A failed write
 * abandons the command, so later bytes start another. errors_ gathers what the command says on its
 * error output, and fail() turns its last line into detail_, so it has to be drained before fail()
 * is called.
 */
#include "host/printer/queue_printer_port.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "host/printer/seconds_text.hpp"
#include "host/printer/shell_command.hpp"
#include "host/printer/sigpipe_guard.hpp"
#include "host/printer/timed_write.hpp"
#include "host/system/descriptor_mode.hpp"

namespace host {
namespace {

bool blank(const std::string& text)
{
    // True for empty text as well, so a bar with nothing after it counts as blank.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// "exit status 1", "killed by signal 9": how a command ended that said
// nothing on its error output.
std::string ending_of(int wait_status)
{
    if (WIFEXITED(wait_status)) {
        return "exit status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        return "killed by signal " + std::to_string(WTERMSIG(wait_status));
    }
    return "failed";
}

// The longest single wait on the error output. A command may exit while a process it started still
// holds that pipe open; its end is then noticed within about 20 ms.
constexpr auto error_poll_slice = std::chrono::milliseconds(20);

}  // namespace

QueuePrinterPort::QueuePrinterPort(std::string command, std::filesystem::path folder,
                                   std::chrono::milliseconds time_out)
    : command_(std::move(command)), folder_(std::move(folder)), time_out_(time_out)
{
}

QueuePrinterPort::~QueuePrinterPort()
{
    if (job_open()) {
        // A label still open is finished rather than cut off, so destruction can wait as long as
        // the time-out, and any fault goes untold.
        finish_job();
    }
}

machine::DeviceFault QueuePrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return machine::DeviceFault::none;
    }
    if (!job_open()) {
        if (const machine::DeviceFault fault = start_job(); fault != machine::DeviceFault::none) {
            return fault;
        }
    }
    TimedWrite written;
    {
        // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the whole
        // program. The guard covers the write alone.
        const SigpipeGuard guard;
        written = write_within(input_.get(), bytes, time_out_, &errors_);
    }
    if (written.complete()) {
        return machine::DeviceFault::none;
    }
    // Before fail(), because this drains the command's last words, which fail() prefers to the
    // text given here.
    abandon_job();
    return written.timed_out
               ? fail(machine::DeviceFault::printer_not_ready, "took nothing for " + seconds_text(time_out_))
               : fail(machine::DeviceFault::write_fault, "stopped reading the label");
}

machine::DeviceFault QueuePrinterPort::end_job()
{
    return job_open() ? finish_job() : machine::DeviceFault::none;
}

machine::DeviceFault QueuePrinterPort::start_job()
{
    detail_.clear();
    // Clears the previous command's words, or a failure below would be told with them.
    errors_ = ErrorTail();
    if (blank(command_)) {
        return machine::DeviceFault::unknown_unit;
    }
    std::array<int, 2> ends{};
    std::array<int, 2> error_ends{};
    // Close-on-exec matters for the writing end above all: a copy left open in the command or
    // another child would keep the command from ever seeing the end of its input.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return fail(machine::DeviceFault::write_fault, std::string("pipe: ") + std::strerror(errno));
    }
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    if (::pipe2(error_ends.data(), O_CLOEXEC) != 0) {
        return fail(machine::DeviceFault::write_fault, std::string("pipe: ") + std::strerror(errno));
    }
    UniqueFd error_reading(error_ends[0]);
    // This end and `reading` close when the function returns. The program then holds no copy of
    // the command's ends, so the error pipe can come to its end and a write can tell that the
    // reader has gone.
    const UniqueFd error_writing(error_ends[1]);
    // Only this end: the command reads its standard input the usual way.
    if (!set_non_blocking(writing.get(), true)) {
        return fail(machine::DeviceFault::write_fault, std::string("pipe: ") + std::strerror(errno));
    }
    StartedCommand started = start_shell_command(command_, folder_, reading.get(), error_writing.get());
    if (started.error != 0) {
        return fail(machine::DeviceFault::write_fault, std::string("/bin/sh: ") + std::strerror(started.error));
    }
    // The members change only once the command has started; until then the local descriptors close
    // themselves on each early return.
    input_ = std::move(writing);
    process_ = std::move(started.process);
    errors_ = ErrorTail(std::move(error_reading));
    return machine::DeviceFault::none;
}

machine::DeviceFault QueuePrinterPort::finish_job()
{
    // Gives the command its end of input. One that reads to the end would otherwise wait until the
    // time-out.
    input_.reset();
    const ChildEnd end = wait_taking_errors();
    if (end == ChildEnd::still_running) {
        // Stopped before the drain, so that words written up to its end are still caught.
        process_.stop();
        errors_.drain();
        return fail(machine::DeviceFault::printer_not_ready, "did not finish within " + seconds_text(time_out_));
    }
    errors_.drain();
    if (end == ChildEnd::succeeded) {
        return machine::DeviceFault::none;
    }
    return fail(machine::DeviceFault::write_fault, ending_of(process_.wait_status()));
}

// Waits for the command to end, up to the time-out, reading its error
// output meanwhile so that it never waits on a full pipe.
ChildEnd QueuePrinterPort::wait_taking_errors()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + time_out_;
    for (;;) {
        const ChildEnd end = process_.wait_for(std::chrono::milliseconds(0));
        // Rounded up, so 0.4 ms left counts as 1 ms and zero means that the deadline has really
        // passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (end != ChildEnd::still_running || left.count() <= 0) {
            return end;
        }
        if (errors_.ended()) {
            // With the error output closed there is no pipe left to fill, so one wait for the
            // remaining time is enough.
            return process_.wait_for(left);
        }
        errors_.wait_and_drain(std::min(left, error_poll_slice));
    }
}

void QueuePrinterPort::abandon_job()
{
    input_.reset();
    // Drained both before and after the stop, to keep what the command said up to then and
    // whatever it adds while ending.
    errors_.drain();
    process_.stop();
    errors_.drain();
}

// The fault, with the command's own last word for the detail line, or else
// `otherwise` after the command.
machine::DeviceFault QueuePrinterPort::fail(machine::DeviceFault fault, const std::string& otherwise)
{
    detail_ = errors_.last_line();
    if (detail_.empty()) {
        detail_ = command_ + ": " + otherwise;
    }
    return fault;
}

}  // namespace host
