// The bytes that put the user's terminal back when a run is cut short by a
// signal, built from the terminal's own capability strings.
#pragma once

#include <string>

namespace host {

// Capability strings as terminfo gives them; null where the terminal has none.
struct RestoreCapabilities {
    const char* exit_attribute_mode = nullptr;  // sgr0
    const char* cursor_normal = nullptr;        // cnorm
    const char* keypad_local = nullptr;         // rmkx
    const char* exit_ca_mode = nullptr;         // rmcup
    // The window title saved before the program set its own, to bring back
    // (host/terminal/window_title.hpp); null when none was set.
    const char* saved_title = nullptr;
};

// The capabilities in the order attributes, cursor, keypad, title, screen,
// with their delays ("$<5>") left out, as they are written without tputs.
// The title comes back before the screen is left, whose own title saved on
// entering (xterm's rmcup) lies under it. Without an alternate screen to
// leave, a line end follows so that the shell's prompt starts on a fresh
// line.
[[nodiscard]] std::string terminal_restore_bytes(const RestoreCapabilities& capabilities);

}  // namespace host
