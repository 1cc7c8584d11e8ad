// A terminal in memory: keys come from a script, the last presented screen is
// kept (and handed to on_present when that is set), beeps are counted, the
// window titles are kept. It
// never sleeps: an empty key in the script is a wait that ended without a
// key, however long it was asked to be; the wait asked for last is kept.
// When the script is used up, next_key throws
// ScriptEnded so that a test can end a run that would otherwise wait forever.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/terminal.hpp"

namespace machine {

struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("the key script is used up") {}
};

class MemoryTerminal final : public Display, public Keyboard, public Speaker {
public:
    void present(const TextScreen& screen) override;
    void set_title(std::string_view title) override { titles.emplace_back(title); }
    DosKey next_key(std::chrono::milliseconds wait) override;
    void beep() override;

    // Queues every byte of `text` as a one-byte key.
    void type(std::string_view text);
    void press(DosKey key);
    // Queues a poll that finds no key (or a wait that a resize ended).
    void idle();
    // Queues a step that runs when the program asks for the next key, so a
    // test can look at the screen the operator sees at that prompt.
    void then(std::function<void()> step);

    TextScreen shown;
    int beeps = 0;
    int presents = 0;
    std::vector<std::string> titles;  // every title set, in order
    // What the last call of next_key was asked to wait; seen by a step
    // queued with then() as the wait of the poll that runs it.
    std::chrono::milliseconds last_wait{};
    // Called with every screen presented, for a test that follows them all.
    std::function<void(const TextScreen&)> on_present;

private:
    std::deque<std::variant<DosKey, std::function<void()>>> script_;
};

}  // namespace machine
