#include "host/system/child_process.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace host {
namespace {

constexpr auto kill_grace = std::chrono::seconds(1);

ChildEnd end_of(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnd::succeeded : ChildEnd::failed;
}

}  // namespace

ChildEnd ChildProcess::reap_if_ended()
{
    if (!running()) {
        return ChildEnd::failed;
    }
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped == 0) {
            return ChildEnd::still_running;
        }
        if (reaped < 0 && errno == EINTR) {
            continue;
        }
        // Reaped, or reaped behind our back (SIGCHLD ignored): either way gone.
        pid_ = -1;
        status_ = reaped > 0 ? status : 0;
        return reaped > 0 ? end_of(status) : ChildEnd::failed;
    }
}

ChildEnd ChildProcess::wait_for(std::chrono::milliseconds time_out)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + time_out;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const ChildEnd end = reap_if_ended();
        if (end != ChildEnd::still_running || Clock::now() >= deadline) {
            return end;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void ChildProcess::stop()
{
    if (!running()) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    // A killed child ends at once, unless the host holds it in a wait that
    // no signal breaks (a hung network file system); such a one is let go,
    // to be reaped by the system once this process ends.
    if (wait_for(kill_grace) == ChildEnd::still_running) {
        pid_ = -1;
    }
}

SpawnArguments::SpawnArguments(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    words_.reserve(arguments.size() + 1);
    words_.push_back(program.string());
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    pointers_.reserve(words_.size() + 1);
    for (auto& word : words_) {
        pointers_.push_back(word.data());
    }
    pointers_.push_back(nullptr);
}

}  // namespace host
