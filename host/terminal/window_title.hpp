// The terminal window's title: whether a terminal keeps one, and the bytes
// that save the title it has, show a new one and bring the saved one back
// (xterm's title stack, which tmux and the VTE terminals keep too).
#pragma once

#include <string>
#include <string_view>

namespace host {

// What the terminal says of itself.
struct TerminalFacts {
    std::string_view type;          // TERM
    bool xterm_extensions = false;  // the terminfo flag XT
    std::string_view status_line;   // the terminfo string tsl, empty when it has none
};

// Whether the terminal keeps a window title: its terminfo says so (XT, or a
// tsl that opens an operating-system command), or its type is one known to
// ("xterm-256color", "tmux-256color", "screen", ...).
[[nodiscard]] bool has_window_title(const TerminalFacts& facts);

inline constexpr std::string_view save_title_bytes = "\x1b[22;0t";
inline constexpr std::string_view restore_title_bytes = "\x1b[23;0t";

// The bytes that show `title` (OSC 2); control bytes in it become '?'.
[[nodiscard]] std::string title_bytes(std::string_view title);

}  // namespace host
