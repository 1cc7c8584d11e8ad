/*
 * Runs the print command once for each label and feeds it the label through a pipe on its standard
 * input. The first bytes sent start the command, later ones go into the same pipe, and the end of
 * the job closes the pipe and waits for the command's exit, which decides the result. A write that
 * fails or times out stops the command at once, so that the next send starts a new one.
 */
#include "machine/printer/queue_printer_port.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "machine/printer/shell_command.hpp"
#include "machine/printer/sigpipe_guard.hpp"
#include "machine/printer/timed_write.hpp"

namespace machine {
namespace {

// An empty text counts as blank too, since all_of holds for an empty range.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The flags already set are read and kept. Without O_NONBLOCK a write to a full pipe would wait
// for as long as the command reads nothing, whatever the time-out.
bool make_non_blocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

QueuePrinterPort::QueuePrinterPort(std::string command, std::filesystem::path folder,
                                   std::chrono::milliseconds time_out)
    : command_(std::move(command)), folder_(std::move(folder)), time_out_(time_out)
{
}

// A label still open is finished, not dropped: this may wait up to the time-out, and the result
// goes nowhere.
QueuePrinterPort::~QueuePrinterPort()
{
    if (job_open()) {
        finish_job();
    }
}

DeviceFault QueuePrinterPort::send(std::span<const std::uint8_t> bytes)
{
    // Checked before the job is opened, so that an empty send does not start a command.
    if (bytes.empty()) {
        return DeviceFault::none;
    }
    if (!job_open()) {
        if (const DeviceFault fault = start_job(); fault != DeviceFault::none) {
            return fault;
        }
    }
    TimedWrite written;
    {
        // Writing to a command that has already exited raises SIGPIPE, which by default would end
        // the whole program. The guard covers just this write.
        const SigpipeGuard guard;
        written = write_within(input_.get(), bytes, time_out_);
    }
    if (written.complete()) {
        return DeviceFault::none;
    }
    abandon_job();
    return written.timed_out ? DeviceFault::printer_not_ready : DeviceFault::write_fault;
}

DeviceFault QueuePrinterPort::end_job()
{
    // With no job open, because nothing was sent or a failed send gave it up, there is nothing to
    // report; send has already told that fault.
    return job_open() ? finish_job() : DeviceFault::none;
}

DeviceFault QueuePrinterPort::start_job()
{
    if (blank(command_)) {
        return DeviceFault::unknown_unit;
    }
    std::array<int, 2> ends{};
    // Close-on-exec keeps the writing end out of the command. If it inherited that end, its own
    // input would never end.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return DeviceFault::write_fault;
    }
    UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    // Only this end: the command reads its standard input the usual way.
    if (!make_non_blocking(writing.get())) {
        return DeviceFault::write_fault;
    }
    StartedCommand started = start_shell_command(command_, folder_, reading.get());
    if (started.error != 0) {
        return DeviceFault::write_fault;
    }
    // The members are set only once the command runs, so a failed start leaves no job behind. This
    // side's reading end closes on return, so a write after the command has gone fails instead of
    // filling the pipe.
    input_ = std::move(writing);
    process_ = std::move(started.process);
    return DeviceFault::none;
}

DeviceFault QueuePrinterPort::finish_job()
{
    // Closed before the wait: a command that reads to the end of its input would otherwise not
    // finish.
    input_.reset();
    const ChildEnd end = process_.wait_for(time_out_);
    if (end == ChildEnd::still_running) {
        process_.stop();
        return DeviceFault::printer_not_ready;
    }
    return end == ChildEnd::succeeded ? DeviceFault::none : DeviceFault::write_fault;
}

void QueuePrinterPort::abandon_job()
{
    input_.reset();
    process_.stop();
}

}  // namespace machine
