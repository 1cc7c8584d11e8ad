// The three faces of the user's terminal that the console services use: the
// display that shows the text screen, the keyboard and the speaker. One real
// implementation (ncurses) and one in memory for whole runs in tests.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "machine/text_screen.hpp"

namespace machine {

// A key in its DOS form: one byte (ENTER 13, BACKSPACE 8, ESC 27, a printable
// key as its code page 437 byte) or two (a zero byte, then the PC scan code).
using DosKey = std::string;

class Display {
public:
    virtual ~Display() = default;
    // Brings the terminal in line with the screen; writes nothing when it
    // already shows it.
    virtual void present(const TextScreen& screen) = 0;
    // Shows `title` as the terminal window's title, where the terminal has
    // one (the 80x25 screen is not touched); the title the window had before
    // comes back when the terminal is put back.
    virtual void set_title(std::string_view title) = 0;
};

// A wait for a key without a time limit.
inline constexpr std::chrono::milliseconds no_time_limit = std::chrono::milliseconds::max();

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The next key, or empty text when none arrives within `wait`. A key that
    // is already waiting is returned at once. With `no_time_limit` the wait
    // ends for a key, and also, with empty text, when the terminal had to be
    // looked after (a resize) or a signal came.
    virtual DosKey next_key(std::chrono::milliseconds wait) = 0;
};

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void beep() = 0;
};

}  // namespace machine
