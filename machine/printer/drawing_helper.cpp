/*
 * Runs another program as a child and talks to it over two pipes, with a limit on how long it
 * waits. The constructor either hands the parent's pipe ends to the members or leaves a start
 * fault. After that, send writes data frames, while end_label and end_run write their mark and
 * read lines until one settles the answer. Lines about sheets and labels met on the way gather in
 * sheet_lines_ until they are taken.
 */
#include "machine/printer/drawing_helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "machine/descriptor_mode.hpp"
#include "machine/host_error_detail.hpp"
#include "machine/printer/drawing_protocol.hpp"
#include "machine/printer/sigpipe_guard.hpp"
#include "machine/printer/timed_write.hpp"

namespace machine {
namespace {

namespace protocol = drawing_protocol;
using Clock = std::chrono::steady_clock;

const std::string helper_name(drawing_helper_name);

// A folder can pass the X_OK test too, so only a regular file counts; stat follows a symbolic link
// to its target.
bool executable(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> beside_this_program()
{
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return std::nullopt;
    }
    auto helper = program.parent_path() / helper_name;
    return executable(helper) ? std::optional(helper) : std::nullopt;
}

std::optional<std::filesystem::path> on_the_path()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    // An empty entry stands for the current folder: "/a::/b" looks in "/a", "." and "/b". An unset
    // PATH gives no folder at all.
    for (std::string folder; std::getline(folders, folder, ':');) {
        auto helper = std::filesystem::path(folder.empty() ? "." : folder) / helper_name;
        if (executable(helper)) {
            return helper;
        }
    }
    return std::nullopt;
}

// helper_lost keeps its default of true here, so a fault made this way gives the helper up;
// read_answer clears it for a fault the helper reported itself.
HelperFault fault(DeviceFault kind, std::string detail)
{
    return HelperFault{kind, std::move(detail)};
}

std::string seconds_of(std::chrono::milliseconds time)
{
    // Rounds to the nearest tenth: 1500 ms gives 15 tenths and "1.5 s", 2000 ms gives 20 and "2
    // s".
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// The child's standard input and output on the pipes, its errors to
// /dev/null, nothing else open, in `folder`.
class Wiring {
public:
    Wiring() { error_ = posix_spawn_file_actions_init(&actions_); }
    ~Wiring()
    {
        if (error_ == 0) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    Wiring(const Wiring&) = delete;
    Wiring& operator=(const Wiring&) = delete;

    // The child carries out these actions in the order they are added. The first error skips the
    // rest and is returned, including one kept from the constructor.
    int wire(int input, int output, const std::filesystem::path& folder)
    {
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
        if (error == 0) {
            // This has to come last: the pipe ends must still be open when they are copied onto
            // descriptors 0 and 1.
            error = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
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

    // Each setting counts only because its flag is set. Group 0 makes the child the leader of a
    // new group, so a Ctrl+C at the terminal does not reach it. The mask and the ignored signals
    // would otherwise be inherited from this program.
    int set_up()
    {
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        int error = error_;
        if (error == 0) {
            error = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                               POSIX_SPAWN_SETSIGDEF);
        }
        if (error == 0) {
            error = posix_spawnattr_setpgroup(&attributes_, 0);
        }
        if (error == 0) {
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
          const std::filesystem::path& folder, int input, int output, pid_t& pid)
{
    Wiring wiring;
    if (const int error = wiring.wire(input, output, folder.empty() ? "." : folder); error != 0) {
        return error;
    }
    Attributes attributes;
    if (const int error = attributes.set_up(); error != 0) {
        return error;
    }
    // argv points into these strings, so the list is complete before the first pointer is taken; a
    // later insert could move them.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number instead of setting errno, so callers must use the
    // result. The folder change comes before the program is started, so a relative program path is
    // looked up from the new folder.
    return ::posix_spawn(&pid, program.c_str(), wiring.get(), attributes.get(), argv.data(), environ);
}

std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Rounding up makes 0.4 ms left a wait of 1 ms, not a busy loop of zero waits. A deadline already
// past gives 0, since poll takes a negative time as no limit.
int milliseconds_until(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

std::optional<std::filesystem::path> find_drawing_helper()
{
    if (auto beside = beside_this_program()) {
        return beside;
    }
    return on_the_path();
}

DrawingHelper::DrawingHelper(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder, std::chrono::milliseconds time_out)
    : time_out_(time_out)
{
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    // Close-on-exec keeps these ends out of other children, where a stray copy of the write end
    // would stop the helper from seeing the end of its input. The copies on 0 and 1 do not carry
    // the flag.
    if (::pipe2(input.data(), O_CLOEXEC) != 0) {
        start_fault_ = fault(DeviceFault::write_fault, host_error_detail(helper_name, errno));
        return;
    }
    UniqueFd input_read(input[0]);
    UniqueFd input_write(input[1]);
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        start_fault_ = fault(DeviceFault::write_fault, host_error_detail(helper_name, errno));
        return;
    }
    UniqueFd output_read(output[0]);
    UniqueFd output_write(output[1]);
    pid_t pid = -1;
    if (const int error = spawn(program, arguments, folder, input_read.get(), output_write.get(), pid); error != 0) {
        start_fault_ = fault(DeviceFault::unknown_unit, host_error_detail(program.filename().string(), error));
        return;
    }
    // Stored before the next check, so the destructor also deals with the child when that check
    // fails.
    process_ = ChildProcess(pid);
    // Otherwise a write larger than the room left in the pipe could block past the time-out. Each
    // end of a pipe has its own flags, so the child's ends still block as usual.
    if (!set_non_blocking(input_write.get(), true) || !set_non_blocking(output_read.get(), true)) {
        start_fault_ = fault(DeviceFault::write_fault, host_error_detail(helper_name, errno));
        return;
    }
    // The child's two ends close here with their local owners. Were they kept, the helper's end
    // would show neither as EPIPE on a write nor as the end of input on a read.
    to_helper_ = std::move(input_write);
    from_helper_ = std::move(output_read);
}

DrawingHelper::~DrawingHelper()
{
    // Closing the pipe is what tells the helper to finish, so it comes before the wait.
    // from_helper_ stays open meanwhile, so the helper can still write its last lines.
    to_helper_.reset();
    if (process_.running() && process_.wait_for(time_out_) == ChildEnd::still_running) {
        process_.stop();
    }
}

// The header and the bytes are two writes, each with its own time-out. A failure between them
// leaves the helper in the middle of a frame, so the fault counts it as lost.
HelperFault DrawingHelper::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return {};
    }
    if (auto failed = write_all(bytes_of(protocol::data_header(bytes.size()))); failed.failed()) {
        return failed;
    }
    return write_all(bytes);
}

// Each mark gets one final answer, which must be read before the next mark is sent; otherwise the
// next call would take the old answer for its own.
HelperFault DrawingHelper::end_label()
{
    if (auto failed = write_all(bytes_of(protocol::end_of_label)); failed.failed()) {
        return failed;
    }
    return read_answer();
}

HelperFault DrawingHelper::end_run()
{
    if (auto failed = write_all(bytes_of(protocol::end_of_run)); failed.failed()) {
        return failed;
    }
    return read_answer();
}

HelperFault DrawingHelper::write_all(std::span<const std::uint8_t> bytes)
{
    if (!to_helper_.valid()) {
        return ended();
    }
    TimedWrite written;
    {
        // Writing to a pipe whose reader has gone raises SIGPIPE, which would end this program by
        // default. With the guard in place the write reports EPIPE instead, told below as the
        // helper having ended.
        const SigpipeGuard guard;
        written = write_within(to_helper_.get(), bytes, time_out_);
    }
    if (written.timed_out) {
        return fault(DeviceFault::printer_not_ready, helper_name + " took nothing for " + seconds_of(time_out_));
    }
    if (written.error != 0) {
        return written.error == EPIPE ? ended() : fault(DeviceFault::write_fault, host_error_detail(helper_name, written.error));
    }
    return {};
}

HelperFault DrawingHelper::read_answer()
{
    // Only a whole busy, sheet, unsent or note line moves the deadline. With a 10 s time-out,
    // "busy" after 8 s allows until 18 s, while part of a line gains no time.
    auto deadline = Clock::now() + time_out_;
    for (;;) {
        // Lines already held are used up before the next poll. One read may bring "busy\nok\n",
        // and waiting for more after "busy" would miss the answer in hand.
        const auto line_end = answer_.find('\n');
        if (line_end != std::string::npos) {
            const auto reply = protocol::read_reply(std::string_view(answer_).substr(0, line_end));
            // reply holds its own copy of the text, so the line can go; what follows it stays for
            // the next round or call.
            answer_.erase(0, line_end + 1);
            switch (reply.kind) {
            case protocol::Reply::Kind::done:
                return {};
            case protocol::Reply::Kind::busy:
                deadline = Clock::now() + time_out_;
                continue;
            case protocol::Reply::Kind::sheet_sent:
                sheet_lines_.sent.push_back(reply.problem);
                deadline = Clock::now() + time_out_;
                continue;
            case protocol::Reply::Kind::sheet_unsent:
                sheet_lines_.unsent.push_back(reply.problem);
                deadline = Clock::now() + time_out_;
                continue;
            case protocol::Reply::Kind::label_note:
                sheet_lines_.notes.push_back(reply.problem);
                deadline = Clock::now() + time_out_;
                continue;
            case protocol::Reply::Kind::failed: {
                auto answered = fault(reply.fault, reply.problem);
                answered.helper_lost = false;
                return answered;
            }
            case protocol::Reply::Kind::garbled:
                return fault(DeviceFault::write_fault, helper_name + " gave an answer it should not");
            }
        }
        pollfd entry{from_helper_.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, milliseconds_until(deadline));
        // The deadline is a fixed point in time, so a poll cut short by a signal waits only for
        // what is left.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return fault(DeviceFault::printer_not_ready, helper_name + " gave no answer within " +
                                                             seconds_of(time_out_));
        }
        std::array<char, 512> block{};
        const ssize_t got = ::read(from_helper_.get(), block.data(), block.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero means the helper has closed its output; part of a line left in answer_ does not
        // count as an answer.
        if (got <= 0) {
            return ended();
        }
        answer_.append(block.data(), static_cast<std::size_t>(got));
    }
}

HelperFault DrawingHelper::ended() const
{
    return fault(DeviceFault::write_fault, helper_name + " ended before the label was drawn");
}

}  // namespace machine
