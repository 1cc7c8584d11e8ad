/*
 * Runs a child program over two pipes, sending it protocol frames and reading its answer lines.
 * The constructor makes the pipes, spawns the child and keeps the parent's two ends. A label goes
 * out through write_all, from send or from finish, and finish then waits in read_answer, which
 * gathers sheet lines and the sheet in hand until the helper says it is done or has failed.
 * Writing and reading share one deadline, set by a label's first write and dropped by finish. A
 * break in the exchange passes through lost, which makes the destructor stop the child without
 * waiting.
 */
#include "host/printer/drawing_helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/printer/drawing_protocol.hpp"
#include "host/printer/seconds_text.hpp"
#include "host/printer/sigpipe_guard.hpp"
#include "host/printer/timed_write.hpp"
#include "host/system/descriptor_mode.hpp"
#include "machine/host_error_detail.hpp"

namespace host {
namespace {

namespace protocol = drawing_protocol;
using Clock = std::chrono::steady_clock;

const std::string helper_name(drawing_helper_name);
// More lines about sheets than one label or the run's end can bring: a
// helper that sends more is not speaking the protocol.
constexpr std::size_t most_sheet_lines = 64;

HelperFault fault(machine::DeviceFault kind, std::string detail)
{
    return HelperFault{kind, std::move(detail)};
}

// The child's standard input and output on the pipes, its errors to
// /dev/null, `shared` as descriptors 3, 4, ..., nothing else open, in
// `folder`.
class Wiring {
public:
    // The result of the init is kept: after a failure wire adds nothing and returns that error,
    // and the destructor has nothing to destroy.
    Wiring() { error_ = posix_spawn_file_actions_init(&actions_); }
    ~Wiring()
    {
        if (error_ == 0) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    int wire(int input, int output, const std::filesystem::path& folder, const std::vector<int>& shared)
    {
        // The next free number for a shared descriptor, from 3 up: with two shared ones they
        // become 3 and 4, and everything from 5 on is closed.
        int next = STDERR_FILENO + 1;
        int error = error_;
        if (error == 0) {
            error = posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
        }
        if (error == 0) {
            error = posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
        }
        if (error == 0) {
            error = posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
        }
        if (error == 0) {
            error = posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        for (const int fd : shared) {
            if (error == 0) {
                error = posix_spawn_file_actions_adddup2(&actions_, fd, next++);
            }
        }
        if (error == 0) {
            // The actions run in the order they were added, so this one comes last: the pipe ends
            // and the shared descriptors must still be open when they are duplicated.
            error = posix_spawn_file_actions_addclosefrom_np(&actions_, next);
        }
        return error;
    }

    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    int error_ = 0;
};

// A process group of its own, no blocked signals, every signal handled the
// default way.
class Attributes {
public:
    Attributes() { error_ = posix_spawnattr_init(&attributes_); }
    ~Attributes()
    {
        if (error_ == 0) {
            posix_spawnattr_destroy(&attributes_);
        }
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    int set_up()
    {
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        int error = error_;
        if (error == 0) {
            // posix_spawn acts on the group, mask and default set stored below only because of
            // these flags.
            error = posix_spawnattr_setflags(&attributes_,
                                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        }
        if (error == 0) {
            // Group 0 makes the child the leader of a new group numbered by its own pid, so a
            // Ctrl-C at the terminal that goes to the program's group does not reach it.
            error = posix_spawnattr_setpgroup(&attributes_, 0);
        }
        if (error == 0) {
            // The signal mask is inherited through exec; a signal blocked in the parent would stay
            // blocked in the child.
            error = posix_spawnattr_setsigmask(&attributes_, &none);
        }
        if (error == 0) {
            error = posix_spawnattr_setsigdefault(&attributes_, &all);
        }
        return error;
    }

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    int error_ = 0;
};

// Starts the program with the two pipe ends as its standard input and
// output; the host error, or 0.
int spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
          const std::filesystem::path& folder, int input, int output, const std::vector<int>& shared, pid_t& pid)
{
    Wiring wiring;
    // A chdir to an empty path fails, so an empty folder becomes the current one.
    if (const int error = wiring.wire(input, output, folder.empty() ? "." : folder, shared); error != 0) {
        return error;
    }
    Attributes attributes;
    if (const int error = attributes.set_up(); error != 0) {
        return error;
    }
    SpawnArguments words(program, arguments);
    // The program is a path, not searched for in PATH; a relative one is taken from `folder`, as
    // the chdir comes before the exec. The error is the return value, not errno.
    return ::posix_spawn(&pid, program.c_str(), wiring.get(), attributes.get(), words.argv(), environ);
}

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    // A view without a copy, so the text must outlive its use; a temporary passed within a call to
    // write_all lives until that call is over.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int milliseconds_until(Clock::time_point deadline)
{
    // Rounded up and kept from going negative: 0.4 ms left gives 1, where 0 would already read as
    // a time-out, and a deadline gone by gives 0, as poll takes a negative time for no limit at
    // all.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

DrawingHelper::DrawingHelper(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, std::chrono::milliseconds time_out,
                             const std::vector<int>& shared)
    : time_out_(time_out)
{
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    // Close-on-exec keeps these ends out of other programs the process starts; the duplicates made
    // by the child's file actions do not carry the flag.
    if (::pipe2(input.data(), O_CLOEXEC) != 0) {
        start_fault_ = fault(machine::DeviceFault::write_fault, machine::host_error_detail(helper_name, errno));
        return;
    }
    UniqueFd input_read(input[0]);
    UniqueFd input_write(input[1]);
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        start_fault_ = fault(machine::DeviceFault::write_fault, machine::host_error_detail(helper_name, errno));
        return;
    }
    UniqueFd output_read(output[0]);
    UniqueFd output_write(output[1]);
    pid_t pid = -1;
    if (const int error = spawn(program, arguments, folder, input_read.get(), output_write.get(), shared, pid);
        error != 0) {
        start_fault_ =
            fault(machine::DeviceFault::unknown_unit, machine::host_error_detail(program.filename().string(), error));
        return;
    }
    // Taken over before the next step can fail, so that a child already running is still waited
    // for or stopped by the destructor.
    process_ = ChildProcess(pid);
    // With both ends non-blocking, write_all and read_answer wait in poll, where the deadline
    // counts, and not in write or read. The child's own ends keep their mode.
    if (!set_non_blocking(input_write.get(), true) || !set_non_blocking(output_read.get(), true)) {
        start_fault_ = fault(machine::DeviceFault::write_fault, machine::host_error_detail(helper_name, errno));
        return;
    }
    // The child's ends are not kept: if the parent held on to the output's write end, reading
    // would never come to the end of the output after the helper is gone.
    to_helper_ = std::move(input_write);
    from_helper_ = std::move(output_read);
}

DrawingHelper::~DrawingHelper()
{
    // Must come before the wait: a helper still reading its input sees the end of it only once
    // this end is closed.
    to_helper_.reset();
    if (lost_) {
        process_.stop();
        return;
    }
    if (process_.running() && process_.wait_for(time_out_) == ChildEnd::still_running) {
        process_.stop();
    }
}

void DrawingHelper::abandon()
{
    // Stopped before the pipes close, as closing first would show the helper the end of its input
    // and let it act on that. A later send finds no valid pipe and fails as ended.
    process_.stop();
    to_helper_.reset();
    from_helper_.reset();
}

HelperFault DrawingHelper::send(std::span<const std::uint8_t> bytes)
{
    // Empty input writes no frame and starts no time-out.
    if (bytes.empty()) {
        return {};
    }
    // Three bytes go out as the line "D 3" and then the bytes themselves; if the header fails, the
    // bytes are not tried.
    if (auto failed = write_all(bytes_of(protocol::data_header(bytes.size()))); failed.failed()) {
        return failed;
    }
    return write_all(bytes);
}

HelperFault DrawingHelper::end_label()
{
    return finish(bytes_of(protocol::end_of_label));
}

HelperFault DrawingHelper::send_label(std::span<const std::uint8_t> bytes)
{
    // All of it goes through one write_all: for five bytes the line "D 5", the bytes and the end
    // mark; for none, the end mark alone.
    std::vector<std::uint8_t> frames;
    if (!bytes.empty()) {
        const std::string header = protocol::data_header(bytes.size());
        frames.reserve(header.size() + bytes.size() + protocol::end_of_label.size());
        frames.insert(frames.end(), header.begin(), header.end());
        frames.insert(frames.end(), bytes.begin(), bytes.end());
    }
    const auto end = bytes_of(protocol::end_of_label);
    frames.insert(frames.end(), end.begin(), end.end());
    return finish(frames);
}

HelperFault DrawingHelper::end_run()
{
    return finish(bytes_of(protocol::end_of_run));
}

// The time-out of the label under way, started by its first bytes.
DrawingHelper::Deadline DrawingHelper::label_deadline()
{
    // Set once and kept until finish drops it: with a time-out of 10 s, a label begun 4 s ago has
    // 6 s left for its remaining bytes and the answer.
    if (!deadline_) {
        deadline_ = Clock::now() + time_out_;
    }
    return *deadline_;
}

// The label or the run is complete: the frames that end with saying so,
// then the answer, within what is left of the label's time-out.
HelperFault DrawingHelper::finish(std::span<const std::uint8_t> frames)
{
    auto result = write_all(frames);
    if (!result.failed()) {
        result = read_answer(label_deadline());
    }
    // Dropped after a failure too, so that the next label starts with a full time-out.
    deadline_.reset();
    return result;
}

HelperFault DrawingHelper::write_all(std::span<const std::uint8_t> bytes)
{
    // No pipe to write to: the start failed, or abandon has closed it.
    if (!to_helper_.valid()) {
        return lost(ended());
    }
    const Deadline deadline = label_deadline();
    // Writing to a pipe whose reader is gone raises SIGPIPE, which by default would end the whole
    // program; the loop below expects the error EPIPE in its place.
    const SigpipeGuard guard;
    while (!bytes.empty()) {
        const ssize_t written = ::write(to_helper_.get(), bytes.data(), bytes.size());
        if (written > 0) {
            // A pipe may take only a part: of 100 bytes with 60 written, the other 40 go round
            // again.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        // A write of zero bytes sets no errno, so it is handled like a full pipe.
        const int error = written < 0 ? errno : EAGAIN;
        if (error == EINTR) {
            continue;
        }
        if (error != EAGAIN) {
            return lost(error == EPIPE
                            ? ended()
                            : fault(machine::DeviceFault::write_fault, machine::host_error_detail(helper_name, error)));
        }
        pollfd entry{to_helper_.get(), POLLOUT, 0};
        // The wait is worked out anew each time round, so interrupting signals do not lengthen it.
        // A reader that has gone also wakes poll, and the next write then reports it.
        const int ready = ::poll(&entry, 1, milliseconds_until(deadline));
        if (ready == 0) {
            return lost(fault(machine::DeviceFault::printer_not_ready,
                              helper_name + " did not take the label within " + seconds_text(time_out_)));
        }
        if (ready < 0 && errno != EINTR) {
            return lost(fault(machine::DeviceFault::write_fault, machine::host_error_detail(helper_name, errno)));
        }
    }
    return {};
}

HelperFault DrawingHelper::read_answer(Deadline deadline)
{
    bool heard = false;  // it said it was busy, or told of sheets
    std::size_t sheet_lines = 0;
    for (;;) {
        // One read can bring several lines, so the lines held are used up before the pipe is read
        // again; a partial line waits in `replies_` for the rest.
        while (auto reply = replies_.next()) {
            switch (reply->kind) {
            case protocol::Reply::Kind::done: return {};
            case protocol::Reply::Kind::busy: heard = true; break;
            case protocol::Reply::Kind::sheet_sent:
            case protocol::Reply::Kind::sheet_unsent: {
                heard = true;
                // Counted for one answer: the 64th sheet line is still kept, the 65th ends the
                // exchange.
                if (++sheet_lines > most_sheet_lines) {
                    return lost(fault(machine::DeviceFault::write_fault,
                                      helper_name + " told of more sheets than a label fills"));
                }
                auto& lines =
                    reply->kind == protocol::Reply::Kind::sheet_sent ? sheet_lines_.sent : sheet_lines_.unsent;
                lines.push_back(std::move(reply->problem));
                break;
            }
            case protocol::Reply::Kind::in_hand:
                heard = true;
                in_hand_ = std::move(reply->hand);
                break;
            case protocol::Reply::Kind::label_note:
                heard = true;
                sheet_lines_.notes.push_back(std::move(reply->problem));
                break;
            case protocol::Reply::Kind::failed: {
                // The helper spoke as it should and only reports a fault, so this does not pass
                // through lost and the next label can still be sent.
                auto answered = fault(reply->fault, reply->problem);
                answered.helper_lost = false;
                return answered;
            }
            case protocol::Reply::Kind::garbled:
                return lost(fault(machine::DeviceFault::write_fault, helper_name + " gave an answer it should not"));
            case protocol::Reply::Kind::overlong:
                return lost(fault(machine::DeviceFault::write_fault, helper_name + " gave an answer line longer than " +
                                                                         std::to_string(protocol::longest_reply) +
                                                                         " bytes"));
            }
        }
        // Checked whatever comes: a helper that never stops talking is up
        // against the same time-out as one that never starts.
        const bool timed_out = Clock::now() >= deadline;
        pollfd entry{from_helper_.get(), POLLIN, 0};
        // Once the deadline has passed, poll is skipped and the result set to 0, the same as a
        // wait that ran out.
        const int ready = timed_out ? 0 : ::poll(&entry, 1, milliseconds_until(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            const std::string what = heard ? " was still drawing after " : " gave no answer within ";
            return lost(fault(machine::DeviceFault::printer_not_ready, helper_name + what + seconds_text(time_out_)));
        }
        std::array<char, 4096> block{};
        const ssize_t got = ::read(from_helper_.get(), block.data(), block.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero is the end of the output: the helper has closed it or ended, which wakes poll even
        // when there is nothing to read.
        if (got <= 0) {
            return lost(ended());
        }
        replies_.take(std::string_view(block.data(), static_cast<std::size_t>(got)));
    }
}

HelperFault DrawingHelper::lost(HelperFault fault)
{
    // Only marks the helper; the child is left alone until the destructor.
    lost_ = true;
    return fault;
}

HelperFault DrawingHelper::ended() const
{
    return fault(machine::DeviceFault::write_fault, helper_name + " ended before the label was drawn");
}

}  // namespace host
