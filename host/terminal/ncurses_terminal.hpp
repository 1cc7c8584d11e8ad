// The user's terminal as the PC's screen, keyboard and speaker, through
// ncurses (wide characters). It owns the terminal for its lifetime: opening
// it saves the tty modes and arms the emergency clean-up that puts the
// terminal back after a signal; destroying it ends curses and disarms it.
// Only one may exist at a time, and nothing else in the program may touch
// ncurses.
#pragma once

#include <termios.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/terminal/color_map.hpp"
#include "host/terminal/key_map.hpp"
#include "machine/terminal.hpp"

struct screen;  // ncurses' SCREEN

namespace host {

class NcursesTerminal;

struct OpenedTerminal {
    std::unique_ptr<NcursesTerminal> terminal;  // null when `problem` is set
    std::string problem;
};

class NcursesTerminal final : public machine::Display, public machine::Keyboard, public machine::Speaker {
public:
    // Takes over the terminal on standard input and output. Fails, before
    // anything is drawn, when they are not a terminal or when its terminfo
    // type is unknown or cannot hold the screen (terminfo_lookup.hpp).
    static OpenedTerminal open();

    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    // Draws what changed since the last call and writes nothing when nothing
    // did. A terminal smaller than 80x25 shows a request to enlarge it
    // instead, and the call waits until it has been; keys typed meanwhile
    // are dropped, as the operator could not see what they would answer.
    void present(const machine::TextScreen& screen) override;

    // On a terminal that keeps a window title (host/terminal/window_title.hpp)
    // the first title saves the one the window has, which comes back when the
    // terminal is put back, after a signal too; elsewhere nothing is written.
    void set_title(std::string_view title) override;

    // Waits at most `wait` for a key, asleep in the input wait (a resize and
    // signals end it too). Alt keys are decoded from the ESC before them,
    // which is why a lone ESC comes after the escape delay (ESCDELAY).
    // When the terminal goes away the process ends as by SIGHUP.
    machine::DosKey next_key(std::chrono::milliseconds wait) override;

    void beep() override;

private:
    // What a screen byte is drawn as: a character of the locale, or a letter
    // of the terminal's line-drawing set.
    struct Glyph {
        wchar_t character = L' ';
        bool line_drawing = false;
    };

    enum class InputWait { nothing, ready, interrupted, hung_up };

    NcursesTerminal(::screen* session, const termios& saved_modes);

    void configure_input();
    void configure_meta_key(const termios& modes);
    void configure_colors();
    void build_glyphs();
    void arm_restore();
    void save_window_title();

    [[nodiscard]] bool large_enough() const;
    void settle_size();
    void show_enlarge_message();
    void draw(const machine::TextScreen& screen);
    void draw_cell(int row, int column, machine::Cell cell);
    static void place_cursor(const machine::Cursor& cursor);
    short pair_for(const CellStyle& style);

    bool take_input(std::chrono::milliseconds wait);
    static InputWait wait_for_input(std::chrono::milliseconds wait);
    bool read_available();
    [[nodiscard]] std::optional<CursesInput> read_input() const;
    void finish_escape();
    void release_escape();
    [[noreturn]] static void hang_up();

    ::screen* session_;
    termios saved_modes_;
    std::string restore_bytes_;
    ColorDepth depth_ = ColorDepth::none;
    std::map<std::pair<int, int>, short> pairs_;
    int next_pair_ = 1;
    int pair_limit_ = 0;
    std::array<Glyph, 256> glyphs_{};
    std::optional<machine::TextScreen> shown_;
    bool full_redraw_ = true;
    bool resized_ = false;
    std::deque<machine::DosKey> pending_;
    int empty_reads_ = 0;
    KeyDecoder decoder_;
    std::chrono::milliseconds escape_delay_{};
    bool curses_waits_after_escape_ = true;
    bool one_byte_characters_ = false;
    bool eight_bit_meta_ = false;
    bool has_title_ = false;
    bool title_saved_ = false;
};

}  // namespace host
