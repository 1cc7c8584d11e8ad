// SIGINT and SIGTERM waited for on a thread of its own, for a program whose
// other threads (a server's) must not be interrupted by them: the two
// signals are held back from every thread made after the watch, and the
// watch's thread takes them. Made before those threads, gone after them.
#pragma once

#include <functional>
#include <memory>

namespace host {

class SignalWatch {
public:
    // `on_signal` is called on the watch's thread once SIGINT or SIGTERM
    // has come, and again every tenth of a second until the watch ends, so
    // that what it stops also stops when it started only after the signal.
    explicit SignalWatch(std::function<void()> on_signal);
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    ~SignalWatch();

    // The signal that came, or 0.
    [[nodiscard]] int signal() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace host
