#include "host/drives/archive_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/drives/archive_reading.hpp"
#include "host/drives/libdsk_library.hpp"
#include "host/drives/private_folder.hpp"
#include "host/drives/unpacked_bound.hpp"
#include "host/system/child_process.hpp"
#include "host/system/emergency_exit.hpp"
#include "host/system/unique_fd.hpp"
#include "host/system/whole_write.hpp"

namespace host {
namespace {

constexpr const char* broke_off = "LibDsk broke off reading this image";
constexpr std::size_t copy_piece = std::size_t{64} * 1024;

// The exit status of a child that wrote past the file-size limit.
constexpr int unpacked_too_large_status = 3;

struct ChildJob {
    int image_fd;
    std::uint64_t size;
    const char* driver;
    std::filesystem::path folder;
};

ArchiveReading failed(std::string detail)
{
    ArchiveReading reading;
    reading.fault = machine::DeviceFault::general_failure;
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

void end_unpacked_too_large(int /*signal*/)
{
    ::_exit(unpacked_too_large_status);
}

// LibDsk unpacks squeezed and compressed images into files in $TMPDIR:
// the child writes into its private folder only (also what LibDsk writes
// by a relative name), and no file past the unpacking bound, where the
// kernel's SIGXFSZ ends it with a status of its own.
int confine_to(const std::filesystem::path& folder)
{
    struct sigaction too_large {};
    too_large.sa_handler = end_unpacked_too_large;
    sigemptyset(&too_large.sa_mask);
    const rlimit bound{largest_unpacked_image, largest_unpacked_image};
    const bool confined = ::chdir(folder.c_str()) == 0 && ::setenv("TMPDIR", folder.c_str(), 1) == 0 &&
                          ::sigaction(SIGXFSZ, &too_large, nullptr) == 0 && ::setrlimit(RLIMIT_FSIZE, &bound) == 0;
    return confined ? 0 : errno;
}

// The copy of the image that LibDsk opens. Its drivers open their file for
// writing and some write into it (an LDBS image is written back when it is
// closed, a damaged one grown), so LibDsk never sees the operator's file.
int copy_image(int image_fd, std::uint64_t size, const std::filesystem::path& copy)
{
    const UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) {
        return errno;
    }
    std::vector<std::uint8_t> piece(copy_piece);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - done));
        const ssize_t n = ::pread(image_fd, piece.data(), want, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            break;  // the file is shorter now: LibDsk gets what there is
        }
        if (const int error = write_whole(out.get(), std::span(piece).first(static_cast<std::size_t>(n))); error != 0) {
            return error;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return 0;
}

ArchiveReading read_in_private(const ChildJob& job)
{
    if (const int error = confine_to(job.folder); error != 0) {
        return failed("no folder to read the image in: " + std::string(std::strerror(error)));
    }
    const std::filesystem::path copy = job.folder / "image";
    if (const int error = copy_image(job.image_fd, job.size, copy); error != 0) {
        return failed("cannot copy the image to read it: " + std::string(std::strerror(error)));
    }
    return read_archive_here(copy.string(), job.driver);
}

[[noreturn]] void run_child(const ChildJob& job, int answer_fd)
{
    leave_the_parent_alone();
    const ArchiveReading reading = read_in_private(job);
    ::_exit(write_whole(answer_fd, encode_reading(reading)) == 0 ? 0 : 1);
}

// What is said of a child that ended without its answer.
std::string end_detail(int wait_status)
{
    const bool too_large = WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == unpacked_too_large_status;
    return too_large ? unpacked_too_large : broke_off;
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

ArchiveReading read_archive_apart(int image_fd, std::uint64_t size, const char* driver,
                                  std::chrono::milliseconds time_out)
{
    // Loaded here, so that each child finds it loaded.
    if (libdsk() == nullptr) {
        return failed(std::string("LibDsk (") + libdsk_file + ") is not installed");
    }
    if (size > largest_unpacked_image) {
        ArchiveReading no_archive;
        no_archive.fault = machine::DeviceFault::unknown_media;
        return no_archive;
    }
    // Declared before the child, so that it goes after the child has ended.
    const PrivateFolder folder("tagscr-libdsk");
    if (!folder.made()) {
        return failed("no folder to read the image in: " + std::string(std::strerror(folder.error())));
    }
    const ChildJob job{image_fd, size, driver, folder.path()};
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
            run_child(job, answer.get());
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
        return failed(end_detail(child.wait_status()));
    }
    const auto message = read_all(answer.get());
    auto reading = message ? decode_reading(*message) : std::nullopt;
    return reading ? std::move(*reading) : failed(broke_off);
}

}  // namespace host
