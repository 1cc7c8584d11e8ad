/*
 * Plays a queued script to the program as its keyboard and records what the program shows. Keys
 * and steps share one queue, so next_key runs the steps at its front before it hands out the key
 * behind them.
 */
#include "machine/memory_terminal.hpp"

namespace machine {

void MemoryTerminal::present(const TextScreen& screen)
{
    shown = screen;
    ++presents;
    if (on_present) {
        on_present(screen);
    }
}

DosKey MemoryTerminal::next_key(std::chrono::milliseconds wait)
{
    last_wait = wait;
    while (!script_.empty() && std::holds_alternative<std::function<void()>>(script_.front())) {
        // The step leaves the queue before it runs, so one that asks for a key itself does not
        // meet itself again.
        const auto step = std::get<std::function<void()>>(std::move(script_.front()));
        script_.pop_front();
        step();
    }
    if (script_.empty()) {
        throw ScriptEnded();
    }
    DosKey key = std::get<DosKey>(std::move(script_.front()));
    script_.pop_front();
    return key;
}

void MemoryTerminal::beep()
{
    ++beeps;
}

void MemoryTerminal::type(std::string_view text)
{
    for (const char c : text) {
        script_.emplace_back(DosKey(1, c));
    }
}

void MemoryTerminal::press(DosKey key)
{
    script_.emplace_back(std::move(key));
}

void MemoryTerminal::idle()
{
    script_.emplace_back(DosKey{});
}

void MemoryTerminal::then(std::function<void()> step)
{
    script_.emplace_back(std::move(step));
}

}  // namespace machine
