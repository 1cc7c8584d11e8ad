#include "machine/drives/archive_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "machine/drives/archive_reading.hpp"
#include "machine/drives/libdsk_library.hpp"
#include "machine/emergency_exit.hpp"
#include "machine/printer/child_process.hpp"
#include "machine/unique_fd.hpp"
#include "machine/whole_write.hpp"

namespace machine {
namespace {

constexpr const char* broke_off = "LibDsk broke off reading this image";

ArchiveReading failed(std::string detail)
{
    ArchiveReading reading;
    reading.fault = DeviceFault::general_failure;
    reading.detail = std::move(detail);
    return reading;
}

std::optional<std::vector<std::uint8_t>> read_all(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// The child takes no part in the terminal or the parent's clean-up after
// signals: default signal actions, a process group of its own (so that
// Ctrl-C goes to the program alone), and no standard streams.
void leave_the_parent_alone()
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        ::sigaction(signal_number, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    const int nothing = ::open("/dev/null", O_RDWR);
    for (int stream = 0; stream <= 2; ++stream) {
        ::dup2(nothing, stream);
    }
}

[[noreturn]] void run_child(int image_fd, const char* driver, int answer_fd)
{
    leave_the_parent_alone();
    const ArchiveReading reading =
        read_archive_here("/proc/self/fd/" + std::to_string(image_fd), driver);
    ::_exit(write_whole(answer_fd, encode_reading(reading)) == 0 ? 0 : 1);
}

// Waits until the child has closed its end of the pipe (it has ended) or
// the time is up; true when it ended.
bool child_ended(int alive_fd, std::chrono::milliseconds time_out)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + time_out;
    pollfd watch{alive_fd, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = ::poll(&watch, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

ArchiveReading read_archive_apart(int image_fd, const char* driver, std::chrono::milliseconds time_out)
{
    // Loaded here, so that each child finds it loaded.
    if (libdsk() == nullptr) {
        return failed(std::string("LibDsk (") + libdsk_file + ") is not installed");
    }
    UniqueFd answer(::memfd_create("tagscr-archive", MFD_CLOEXEC));
    std::array<int, 2> alive{-1, -1};
    if (!answer.valid() || ::pipe2(alive.data(), O_CLOEXEC) != 0) {
        return failed("no memory to read the image: " + std::string(std::strerror(errno)));
    }
    UniqueFd alive_read(alive[0]);
    UniqueFd alive_write(alive[1]);
    pid_t pid = -1;
    {
        // No signal reaches the child before it has dropped the parent's
        // handlers; it holds the pipe's write end open until it ends.
        const SignalsHeld held;
        pid = ::fork();
        if (pid == 0) {
            run_child(image_fd, driver, answer.get());
        }
    }
    if (pid < 0) {
        return failed("no process to read the image: " + std::string(std::strerror(errno)));
    }
    ChildProcess child(pid);
    alive_write.reset();
    const ChildEnd end = child_ended(alive_read.get(), time_out) ? child.wait_for(time_out) : ChildEnd::still_running;
    if (end == ChildEnd::still_running) {
        child.stop();
        return failed("LibDsk took too long over this image");
    }
    if (end != ChildEnd::succeeded) {
        return failed(broke_off);
    }
    const auto message = read_all(answer.get());
    auto reading = message ? decode_reading(*message) : std::nullopt;
    return reading ? std::move(*reading) : failed(broke_off);
}

}  // namespace machine
