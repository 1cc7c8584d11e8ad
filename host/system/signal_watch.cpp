/*
 * Blocks SIGINT and SIGTERM in the constructing thread, then polls for them on a watcher thread
 * until the destructor sets a flag and joins it. The flag and the caught number are atomic because
 * both threads use them.
 */
#include "host/system/signal_watch.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace host {

struct SignalWatch::Parts {
    std::function<void()> on_signal;
    sigset_t signals{};
    sigset_t previous{};
    std::atomic<bool> ending{false};
    std::atomic<int> caught{0};
    std::thread watcher;

    explicit Parts(std::function<void()> call) : on_signal(std::move(call))
    {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &signals, &previous);
        // Started after the mask is set, because a new thread inherits it and sigtimedwait needs
        // the signals blocked.
        watcher = std::thread([this] {
            const timespec tick{0, 100'000'000};
            while (!ending) {
                // A timeout gives -1, which leaves caught as it was.
                const int signal = ::sigtimedwait(&signals, nullptr, &tick);
                if (signal == SIGINT || signal == SIGTERM) {
                    caught = signal;
                }
                if (caught != 0) {
                    on_signal();
                }
            }
        });
    }

    ~Parts()
    {
        ending = true;
        // Waits out the current tick or a running on_signal, which therefore must not destroy the
        // watch itself.
        watcher.join();
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;
};

SignalWatch::SignalWatch(std::function<void()> on_signal) : parts_(std::make_unique<Parts>(std::move(on_signal))) {}

SignalWatch::~SignalWatch() = default;

int SignalWatch::signal() const
{
    return parts_->caught;
}

}  // namespace host
