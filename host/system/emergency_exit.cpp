/*
 * Removes temporary files and restores the terminal when a signal or std::terminate ends the
 * process. Normal code keeps fixed-size static records up to date; on_signal and on_terminate, set
 * by install_emergency_exit, run the cleanup over them and then let the process die. The cleanup
 * may run inside a signal handler, so it allocates nothing and works from those records alone.
 * Each record has an atomic flag that is set only once its data is complete.
 */
#include "host/system/emergency_exit.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>

namespace host {
namespace {

constexpr std::size_t restore_capacity = 256;
constexpr std::size_t path_capacity = 4096;
constexpr std::size_t temporary_slots = 4;

struct TerminalRestore {
    std::array<char, restore_capacity> bytes{};
    std::size_t length = 0;
    int fd = -1;
    termios modes{};
};

TerminalRestore terminal_restore;
std::atomic<bool> terminal_armed{false};

struct TemporaryFile {
    std::array<char, path_capacity> path{};
    std::atomic<bool> in_use{false};
};

std::array<TemporaryFile, temporary_slots> temporary_files;

// Every signal whose default action ends the process, bar the real-time
// ones (SIGRTMIN to SIGRTMAX, known only at run time) and SIGXFSZ, which is
// ignored so that a write past the file-size limit fails with EFBIG.
constexpr std::array fixed_fatal_signals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t fatal_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : fixed_fatal_signals) {
        sigaddset(&set, signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// The signal is blocked while its own handler runs, so the raised one strikes on return, with the
// default action; the parent then sees the real signal as the cause of death.
void on_signal(int signal_number)
{
    run_emergency_cleanup();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

[[noreturn]] void on_terminate()
{
    run_emergency_cleanup();
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT has its default action by now, so abort does not pass through on_signal.
    std::abort();
}

}  // namespace

void install_emergency_exit()
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    // Holds back the other fatal signals while the handler runs, so that a second one does not
    // break into the cleanup. The loop below also uses this set as its list of signals to catch.
    action.sa_mask = fatal_signals();
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        if (sigismember(&action.sa_mask, signal_number) == 1) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
    ::signal(SIGXFSZ, SIG_IGN);
    std::set_terminate(on_terminate);
}

void register_terminal_restore(const char* bytes, int fd, const termios& modes)
{
    // Disarmed while the record is rewritten: a signal arriving midway skips the terminal instead
    // of using half-changed data.
    terminal_armed = false;
    terminal_restore.length = std::min(std::strlen(bytes), restore_capacity);
    std::memcpy(terminal_restore.bytes.data(), bytes, terminal_restore.length);
    terminal_restore.fd = fd;
    terminal_restore.modes = modes;
    terminal_armed = true;
}

void clear_terminal_restore()
{
    terminal_armed = false;
}

int remember_temporary_file(const char* path)
{
    const std::size_t length = std::strlen(path);
    // The terminating null must fit as well, so the longest path taken is 4095 bytes.
    if (length >= path_capacity) {
        return -1;
    }
    for (std::size_t slot = 0; slot < temporary_slots; ++slot) {
        auto& entry = temporary_files[slot];
        if (!entry.in_use) {
            std::memcpy(entry.path.data(), path, length + 1);
            entry.in_use = true;
            return static_cast<int>(slot);
        }
    }
    // All slots are taken. forget_temporary_file ignores -1, so a caller can pass this result back
    // unchecked.
    return -1;
}

void forget_temporary_file(int slot)
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < temporary_slots) {
        temporary_files[static_cast<std::size_t>(slot)].in_use = false;
    }
}

void run_emergency_cleanup() noexcept
{
    for (auto& entry : temporary_files) {
        // The exchange claims the entry, so a second run of the cleanup does not unlink the same
        // path again.
        if (entry.in_use.exchange(false)) {
            ::unlink(entry.path.data());
        }
    }
    if (terminal_armed.exchange(false)) {
        const auto& restore = terminal_restore;
        std::size_t sent = 0;
        while (sent < restore.length) {
            const ssize_t n = ::write(restore.fd, restore.bytes.data() + sent, restore.length - sent);
            // A failed write ends only the sending; the terminal modes are still set back below.
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        ::tcsetattr(restore.fd, TCSAFLUSH, &restore.modes);
    }
}

}  // namespace host
