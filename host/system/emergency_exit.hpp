// What must still happen when the process is cut short by a signal: the
// terminal put back and half-written files removed. Everything here runs
// inside a signal handler, so it only keeps fixed buffers and makes
// async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>

namespace host {

// Installs the handlers for every signal whose default action ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, the faults, the
// real-time signals, ...). Each runs the registered clean-up and then ends
// the process by the signal, so a shell sees the status 128 + its number.
// SIGXFSZ is ignored instead: a write past the file-size limit then fails
// with EFBIG, which the caller reports like a full disk.
void install_emergency_exit();

// Bytes that put the terminal back, and the tty modes to restore; empty
// until a terminal registers them.
void register_terminal_restore(const char* bytes, int fd, const termios& modes);
void clear_terminal_restore();

// A temporary file to remove if the process is cut short. Returns a slot
// number for `forget_temporary_file`, or -1 when no slot is free.
int remember_temporary_file(const char* path);
void forget_temporary_file(int slot);

// Holds back every signal for its lifetime, so that a temporary file is
// never created without being known to the clean-up that a signal runs.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// Runs the clean-up now (also used by std::terminate).
void run_emergency_cleanup() noexcept;

}  // namespace host
