// A child process that the machine started and must reap. It has one owner,
// which waits for it to end, or stops it when the owner goes first: no child
// is left behind as a zombie, and stopping one never waits long.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host {

enum class ChildEnd {
    still_running,
    succeeded,  // exited with status 0
    failed,     // exited with another status, killed by a signal, or lost
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Takes charge of a child that leads a process group of its own.
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, 0))
    {
    }
    ChildProcess& operator=(ChildProcess&& other) noexcept
    {
        if (this != &other) {
            stop();
            pid_ = std::exchange(other.pid_, -1);
            status_ = std::exchange(other.status_, 0);
        }
        return *this;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    [[nodiscard]] bool running() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }

    // Waits up to `time_out` for the child to end and reaps it.
    ChildEnd wait_for(std::chrono::milliseconds time_out);
    // Kills the child's whole process group and reaps the child, waiting
    // for it a second at most.
    void stop();
    // How the child ended, as waitpid told it (0 until it is reaped, or
    // when it was reaped behind our back).
    [[nodiscard]] int wait_status() const { return status_; }

private:
    ChildEnd reap_if_ended();

    pid_t pid_ = -1;
    int status_ = 0;
};

// A program and its arguments as posix_spawn takes them: the words, and
// pointers to them ended by a null pointer.
class SpawnArguments {
public:
    SpawnArguments(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    SpawnArguments(const SpawnArguments&) = delete;
    SpawnArguments& operator=(const SpawnArguments&) = delete;

    [[nodiscard]] char* const* argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

}  // namespace host
