// Keeps SIGPIPE from ending the program while it writes to a pipe or FIFO
// whose reader has gone. For the guard's lifetime the signal is held back in
// this thread, and one that the writes raised is taken off again before the
// old mask returns, so such a write simply fails with EPIPE. The program's
// own handling of SIGPIPE is left as it was.
#pragma once

#include <signal.h>

namespace host {

class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t previous_mask_{};
    bool was_pending_ = false;
};

}  // namespace host
