/*
 * Starts a command line through /bin/sh with posix_spawn. start_shell_command fills a list of
 * descriptor actions, then a set of attributes, and hands both to the spawn. Each step returns an
 * error number, and the first that is not 0 ends the start with an empty ChildProcess. The two
 * wrapper objects outlive the spawn and destroy their host objects on every way out. On success
 * the pid passes into a ChildProcess, which from then on stops and reaps the child.
 */
#include "host/printer/shell_command.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <array>

namespace host {
namespace {

// A caught signal falls back to its default on exec, but an ignored one stays ignored, so the
// shell would inherit that unless these are reset by name.
constexpr std::array reset_signals{SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGXFSZ};

class SpawnActions {
public:
    SpawnActions() { error_ = posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions()
    {
        if (error_ == 0) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // Standard input from `input`, output to /dev/null, errors to
    // `error_output` or else /dev/null, all else closed, in `folder`.
    int wire(int input, int error_output, const std::filesystem::path& folder)
    {
        if (error_ != 0) {
            return error_;
        }
        if (const int error = posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()); error != 0) {
            return error;
        }
        if (const int error = posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO); error != 0) {
            return error;
        }
        if (const int error = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            error != 0) {
            return error;
        }
        // The actions run in the order they were added, so standard output is already /dev/null
        // here, and copying it serves when error_output is negative.
        const int errors_to = error_output >= 0 ? error_output : STDOUT_FILENO;
        if (const int error = posix_spawn_file_actions_adddup2(&actions_, errors_to, STDERR_FILENO); error != 0) {
            return error;
        }
        // Comes last, because input and error_output may be numbered 3 or higher and must still be
        // open when they are copied above.
        return posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }

    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    int error_ = 0;
};

class SpawnAttributes {
public:
    SpawnAttributes() { error_ = posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes()
    {
        if (error_ == 0) {
            posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // A process group of its own (so it can be stopped whole), no blocked
    // signals, and default handling of the signals in `reset_signals`.
    int set_up()
    {
        if (error_ != 0) {
            return error_;
        }
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal_number : reset_signals) {
            sigaddset(&defaults, signal_number);
        }
        const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (const int error = posix_spawnattr_setflags(&attributes_, flags); error != 0) {
            return error;
        }
        // Group 0 asks for a new group numbered like the child's own pid, which ChildProcess::stop
        // relies on when it kills -pid.
        if (const int error = posix_spawnattr_setpgroup(&attributes_, 0); error != 0) {
            return error;
        }
        if (const int error = posix_spawnattr_setsigmask(&attributes_, &none); error != 0) {
            return error;
        }
        return posix_spawnattr_setsigdefault(&attributes_, &defaults);
    }

    [[nodiscard]] const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
    int error_ = 0;
};

}  // namespace

StartedCommand start_shell_command(const std::string& command, const std::filesystem::path& folder, int input,
                                   int error_output)
{
    SpawnActions actions;
    // An empty folder means the current one; changing to an empty path would fail.
    if (const int error = actions.wire(input, error_output, folder.empty() ? "." : folder); error != 0) {
        return {ChildProcess(), error};
    }
    SpawnAttributes attributes;
    if (const int error = attributes.set_up(); error != 0) {
        return {ChildProcess(), error};
    }
    // The argument array holds char*, not const char*, so the words are copied into strings of
    // their own, which live until the spawn has returned.
    std::string shell_name = "sh";
    std::string option = "-c";
    std::string text = command;
    std::array<char*, 4> arguments{shell_name.data(), option.data(), text.data(), nullptr};
    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, "/bin/sh", actions.get(), attributes.get(), arguments.data(), environ);
        error != 0) {
        return {ChildProcess(), error};
    }
    return {ChildProcess(pid), 0};
}

}  // namespace host
