/*
 * Draws the 25 by 80 text screen through curses and turns terminal input into DOS keys. open()
 * saves the terminal's modes before newterm() changes them, and the constructor then sets up
 * input, colours, glyphs and the emergency restore. present() draws only the cells that differ
 * from shown_, the screen drawn last. Input passes from poll() through read_available() into the
 * pending_ queue, and next_key() hands it out one key at a time. A resize read on the way sets
 * resized_, which present() and next_key() both answer with settle_size() and a full repaint.
 */
#include "machine/terminal/ncurses_terminal.hpp"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "machine/emergency_exit.hpp"
#include "machine/terminal/cp437.hpp"
#include "machine/terminal/key_map.hpp"
#include "machine/terminal/line_drawing.hpp"
#include "machine/terminal/restore_sequence.hpp"

namespace machine {
namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;
// How long curses holds an ESC byte to see whether the rest of a function key's sequence follows;
// a lone ESC key arrives this much later.
constexpr int escape_delay_ms = 25;
// While the terminal is too small a resize is looked for this often, in case
// its signal came just before the wait began.
constexpr std::chrono::milliseconds enlarge_check_interval{250};
// Input that is ready again and again but yields nothing is end of file.
constexpr int empty_reads_before_hang_up = 8;

// A program starts in the "C" locale, where wcwidth() and curses know no characters beyond ASCII.
// This must run before newterm() and build_glyphs(). A locale that the program has already chosen
// is left alone.
void use_the_users_locale()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0) {
        std::setlocale(LC_CTYPE, "");
    }
}

const char* capability(const char* name)
{
    const char* value = tigetstr(name);
    // tigetstr() returns -1 for a name that is no string capability and null for one the terminal
    // lacks; callers get null for both.
    const auto* absent = reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));
    return value == absent ? nullptr : value;
}

// `text` in lines of at most `width` columns, broken between words where it can be.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < text.size()) {
        // For the last word find() gives npos, which min() turns into the text's size; start then
        // passes the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
        // With width 10, "Please" and "enlarge" would need 6 + 1 + 7 = 14 columns, so "enlarge"
        // opens a new line. A word longer than the width stays whole on its own line.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
            lines.emplace_back();
        }
        if (!lines.back().empty()) {
            lines.back() += ' ';
        }
        lines.back() += word;
    }
    return lines;
}

std::string unknown_terminal_problem()
{
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        return "the terminal type is not set (TERM)";
    }
    return std::string("the terminal type \"") + type + "\" is unknown";
}

}  // namespace

OpenedTerminal NcursesTerminal::open()
{
    if (::isatty(input_fd) == 0 || ::isatty(output_fd) == 0) {
        return {nullptr, "standard input and output must be a terminal"};
    }
    // Read before newterm(), which changes the modes: these are the ones the emergency restore has
    // to bring back.
    termios modes{};
    if (::tcgetattr(output_fd, &modes) != 0) {
        return {nullptr, std::string("the terminal's modes cannot be read: ") + std::strerror(errno)};
    }
    use_the_users_locale();
    ::screen* session = newterm(nullptr, stdout, stdin);
    // Unlike initscr(), which ends the program on an unknown terminal type, newterm() returns
    // null, so the caller gets a message.
    if (session == nullptr) {
        return {nullptr, unknown_terminal_problem()};
    }
    return {std::unique_ptr<NcursesTerminal>(new NcursesTerminal(session, modes)), {}};
}

NcursesTerminal::NcursesTerminal(::screen* session, const termios& saved_modes)
    : session_(session), saved_modes_(saved_modes)
{
    configure_input();
    configure_colors();
    build_glyphs();
    arm_restore();
}

NcursesTerminal::~NcursesTerminal()
{
    // The emergency restore stays registered until endwin() has put the terminal back. delscreen()
    // comes last because it frees the session that endwin() works on.
    endwin();
    clear_terminal_restore();
    delscreen(session_);
}

void NcursesTerminal::configure_input()
{
    cbreak();  // Ctrl+C still raises SIGINT
    noecho();
    // Without the translation to newline, Enter arrives as 13, its DOS form.
    nonl();
    // Lets curses join the bytes of arrow and function keys into one KEY_ code.
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);  // waiting is done by poll()
    intrflush(stdscr, FALSE);
    set_escdelay(escape_delay_ms);
    typeahead(-1);  // finish every update even while keys arrive
}

void NcursesTerminal::configure_colors()
{
    // COLORS and COLOR_PAIRS have their values only after start_color(), so the depth and the pair
    // limit are worked out below it.
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    depth_ = color_depth(has_colors(), COLORS);
    // The limit is exclusive and pair numbers are passed as short: with 65536 pairs it is 32768,
    // and the last pair used is 32767.
    pair_limit_ = std::min(COLOR_PAIRS, SHRT_MAX + 1);
}

void NcursesTerminal::build_glyphs()
{
    for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        const auto character = static_cast<wchar_t>(cp437_to_unicode(code));
        Glyph& glyph = glyphs_[byte];
        // wcwidth() gives -1 for a character the locale cannot print. Only characters exactly one
        // column wide are used as they are, since any other would shift the rest of the row.
        if (::wcwidth(character) == 1) {
            glyph.character = character;
        } else if (const std::optional<char> letter = line_drawing_letter(code)) {
            const chtype shape = acs_map[static_cast<unsigned char>(*letter)];
            glyph.line_drawing = (shape & A_ALTCHARSET) != 0;
            glyph.character = glyph.line_drawing ? static_cast<wchar_t>(*letter)
                                                 : static_cast<wchar_t>(shape & A_CHARTEXT);
        } else {
            glyph.character = L'?';
        }
    }
}

void NcursesTerminal::arm_restore()
{
    restore_bytes_ = terminal_restore_bytes({
        .exit_attribute_mode = capability("sgr0"),
        .cursor_normal = capability("cnorm"),
        .keypad_local = capability("rmkx"),
        .exit_ca_mode = capability("rmcup"),
    });
    // restore_bytes_ is a member so that this pointer stays valid until the destructor has
    // withdrawn the registration.
    register_terminal_restore(restore_bytes_.c_str(), output_fd, saved_modes_);
}

void NcursesTerminal::present(const TextScreen& screen)
{
    if (resized_ || !large_enough()) {
        settle_size();
    }
    // The comparison covers the cursor as well as the cells, so a cursor that only moved is still
    // drawn.
    if (!full_redraw_ && shown_ && *shown_ == screen) {
        return;
    }
    draw(screen);
}

bool NcursesTerminal::large_enough() const
{
    return getmaxy(stdscr) >= screen_rows && getmaxx(stdscr) >= screen_columns;
}

// Waits, showing why, until the terminal holds the whole screen; the next
// drawing then repaints everything.
void NcursesTerminal::settle_size()
{
    resized_ = false;
    while (!large_enough()) {
        show_enlarge_message();
        // Curses takes in a new window size while input is read, so the loop must read for
        // large_enough() to change. Keys typed meanwhile stay in pending_.
        take_input(enlarge_check_interval);
        resized_ = false;
    }
    full_redraw_ = true;
}

void NcursesTerminal::show_enlarge_message()
{
    const std::string message = "Please enlarge this terminal to " + std::to_string(screen_columns) +
                                " columns by " + std::to_string(screen_rows) + " rows (it has " +
                                std::to_string(getmaxx(stdscr)) + "x" + std::to_string(getmaxy(stdscr)) + ").";
    werase(stdscr);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
    const auto width = static_cast<std::size_t>(std::max(getmaxx(stdscr), 1));
    int row = 0;
    for (const std::string& line : wrap_words(message, width)) {
        mvwaddnstr(stdscr, row++, 0, line.c_str(), static_cast<int>(width));
    }
    wrefresh(stdscr);
}

void NcursesTerminal::draw(const TextScreen& screen)
{
    const bool everything = full_redraw_ || !shown_;
    if (everything) {
        werase(stdscr);
        clearok(curscr, TRUE);  // the terminal may have reflowed what it showed
    }
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell cell = screen.cell(row, column);
            // shown_ is looked at only when it holds a screen, because `everything` is true before
            // the first drawing.
            if (everything || shown_->cell(row, column) != cell) {
                draw_cell(row, column, cell);
            }
        }
    }
    // Drawing cells moves the window's cursor, so it is placed after the last of them.
    place_cursor(screen.cursor);
    wrefresh(stdscr);
    shown_ = screen;
    full_redraw_ = false;
}

void NcursesTerminal::draw_cell(int row, int column, Cell cell)
{
    const CellStyle style = cell_style(cell.attribute, depth_);
    const Glyph& glyph = glyphs_[cell.character];
    attr_t attributes = glyph.line_drawing ? A_ALTCHARSET : A_NORMAL;
    if (style.bold) {
        attributes |= A_BOLD;
    }
    if (style.blink) {
        attributes |= A_BLINK;
    }
    if (style.reverse) {
        attributes |= A_REVERSE;
    }
    const std::array<wchar_t, 2> text{glyph.character, L'\0'};
    cchar_t shown{};
    setcchar(&shown, text.data(), attributes, pair_for(style), nullptr);
    // This call neither wraps nor scrolls, so the bottom right cell can be written like the
    // others. Curses counts from 0, the screen from 1.
    mvwadd_wchnstr(stdscr, row - 1, column - 1, &shown, 1);
}

// A cursor past the last column (after a write into it) shows on the last.
void NcursesTerminal::place_cursor(const Cursor& cursor)
{
    curs_set(cursor.visible ? 1 : 0);
    const int row = std::clamp(cursor.row, 1, screen_rows);
    const int column = std::clamp(cursor.column, 1, screen_columns);
    wmove(stdscr, row - 1, column - 1);
}

// The colour pair of a foreground and background, made when first needed.
// Pair 0 (the terminal's own colours) stands in when no pairs are left.
short NcursesTerminal::pair_for(const CellStyle& style)
{
    if (depth_ == ColorDepth::none) {
        return 0;
    }
    const std::pair key{style.foreground, style.background};
    if (const auto found = pairs_.find(key); found != pairs_.end()) {
        return found->second;
    }
    if (next_pair_ >= pair_limit_) {
        return 0;
    }
    const auto pair = static_cast<short>(next_pair_++);
    init_pair(pair, static_cast<short>(style.foreground), static_cast<short>(style.background));
    pairs_.emplace(key, pair);
    return pair;
}

DosKey NcursesTerminal::next_key(std::chrono::milliseconds wait)
{
    if (pending_.empty()) {
        read_available();
    }
    // With a resize already noted there is no wait, so the repaint is not held up until the next
    // key.
    if (pending_.empty() && !resized_) {
        take_input(wait);
    }
    if (resized_) {
        settle_size();
        if (shown_) {
            // draw() reads shown_ and then assigns to it, so it is given a copy.
            const TextScreen screen = *shown_;
            draw(screen);
        }
    }
    // Checked after settle_size(), which may itself have queued keys. Empty text also results from
    // input that has no DOS form.
    if (pending_.empty()) {
        return {};
    }
    DosKey key = std::move(pending_.front());
    pending_.pop_front();
    return key;
}

void NcursesTerminal::take_input(std::chrono::milliseconds wait)
{
    switch (wait_for_input(wait)) {
    case InputWait::nothing:
        return;
    case InputWait::hung_up:
        // hang_up() ends the process, so control does not run on into the next case.
        hang_up();
    case InputWait::interrupted:
        // A resize signal shows up as KEY_RESIZE only when curses is read. Finding nothing here
        // does not count towards the hang-up.
        read_available();
        return;
    case InputWait::ready:
        break;
    }
    // At end of file poll() reports ready at once each time while the read yields nothing; the
    // eighth such read in a row is taken as a hang-up.
    if (read_available()) {
        empty_reads_ = 0;
    } else if (++empty_reads_ >= empty_reads_before_hang_up) {
        hang_up();
    }
}

NcursesTerminal::InputWait NcursesTerminal::wait_for_input(std::chrono::milliseconds wait)
{
    pollfd input{input_fd, POLLIN, 0};
    // no_time_limit is cut to INT_MAX milliseconds, about 24 days, and a negative wait becomes 0,
    // because poll() would take a negative timeout as endless.
    const auto timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
    const int ready = ::poll(&input, 1, timeout);
    if (ready < 0) {
        return InputWait::interrupted;  // a resize, or another signal
    }
    if (ready == 0) {
        return InputWait::nothing;
    }
    // poll() reports these flags although only POLLIN was asked for, and they win even when input
    // is ready too.
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return InputWait::hung_up;
    }
    return InputWait::ready;
}

// Takes every key that ncurses has or can read without waiting (it keeps
// bytes of its own, so an idle descriptor does not mean no key). Returns
// whether anything at all was read.
bool NcursesTerminal::read_available()
{
    bool anything = false;
    wint_t code = 0;
    for (int status = wget_wch(stdscr, &code); status != ERR; status = wget_wch(stdscr, &code)) {
        // Set for keys without a DOS form as well, so pressing them is not mistaken for end of
        // file.
        anything = true;
        const bool is_key_code = status == KEY_CODE_YES;
        if (is_key_code && code == KEY_RESIZE) {
            resized_ = true;
        } else if (std::optional<DosKey> key = dos_key_from_curses(is_key_code, code)) {
            pending_.push_back(std::move(*key));
        }
    }
    return anything;
}

// The terminal has gone: end as a hang-up does, with the emergency clean-up.
void NcursesTerminal::hang_up()
{
    ::raise(SIGHUP);
    run_emergency_cleanup();  // SIGHUP was ignored or blocked
    // _Exit() runs no destructors or exit handlers, hence the clean-up before it. The status
    // follows the shell's 128 plus signal number: 129 for SIGHUP.
    std::_Exit(128 + SIGHUP);
}

// The leading :: picks the curses function; without it the method would call itself.
void NcursesTerminal::beep()
{
    ::beep();
}

}  // namespace machine
