/*
 * The constructor blocks SIGPIPE and the destructor puts the old mask back, both for the calling
 * thread, so a guard must end in the thread that made it.
 */
#include "host/printer/sigpipe_guard.hpp"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace host {
namespace {

sigset_t sigpipe_only()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

void discard_pending_sigpipe()
{
    const sigset_t pipe_signal = sigpipe_only();
    const timespec no_wait{};
    for (;;) {
        const int taken = ::sigtimedwait(&pipe_signal, nullptr, &no_wait);
        // Goes round again after a SIGPIPE or an interruption; with no time to wait, EAGAIN tells
        // that none is left.
        if (taken != SIGPIPE && !(taken < 0 && errno == EINTR)) {
            return;
        }
    }
}

}  // namespace

SigpipeGuard::SigpipeGuard()
{
    // A SIGPIPE that was already held back before belongs to someone else.
    was_pending_ = sigpipe_pending();
    const sigset_t pipe_signal = sigpipe_only();
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask_);
}

SigpipeGuard::~SigpipeGuard()
{
    // The caller may look at the errno of its failed write after the guard has gone, and
    // sigtimedwait overwrites it.
    const int saved_errno = errno;
    if (!was_pending_) {
        discard_pending_sigpipe();
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    errno = saved_errno;
}

}  // namespace host
