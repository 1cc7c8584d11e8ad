#include "host/terminal/ncurses_terminal.hpp"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string_view>
#include <vector>

#include "host/system/emergency_exit.hpp"
#include "host/system/whole_write.hpp"
#include "host/terminal/key_map.hpp"
#include "host/terminal/line_drawing.hpp"
#include "host/terminal/restore_sequence.hpp"
#include "host/terminal/terminfo_lookup.hpp"
#include "host/terminal/window_title.hpp"
#include "machine/cp437.hpp"

namespace host {
namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;
// How long ncurses waits after an ESC for the rest of a key, unless the
// user's ESCDELAY says otherwise: long enough for a slow link to deliver the
// rest of an Alt or function key, short enough for a lone ESC.
constexpr int default_escape_delay_ms = 100;
// Input that is ready again and again but yields nothing is end of file.
constexpr int empty_reads_before_hang_up = 8;
// What a byte that is no character of the locale reads as: nothing typeable.
constexpr std::uint32_t unreadable_character = 0xFFFD;

// Holds the resize signal back for its lifetime. The state of the terminal
// is looked at first and the wait comes after; a resize that comes between
// the two then ends the wait (which lets the signal in) instead of being
// missed until the next key.
class ResizeSignalHeld {
public:
    ResizeSignalHeld()
    {
        sigset_t resize;
        sigemptyset(&resize);
        sigaddset(&resize, SIGWINCH);
        ::pthread_sigmask(SIG_BLOCK, &resize, &previous_);
    }
    ~ResizeSignalHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    ResizeSignalHeld(const ResizeSignalHeld&) = delete;
    ResizeSignalHeld& operator=(const ResizeSignalHeld&) = delete;

private:
    sigset_t previous_{};
};

// The signals to let in while waiting: those the program takes now, and
// the resize signal.
sigset_t waiting_signal_mask()
{
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    sigdelset(&mask, SIGWINCH);
    return mask;
}

bool user_sets_escape_delay()
{
    const char* value = std::getenv("ESCDELAY");
    return value != nullptr && *value != '\0';
}

// Whether the tty passes all eight bits of each input byte (as ncurses
// assumes when it starts).
bool passes_eight_bits(const termios& modes)
{
    return (modes.c_cflag & CSIZE) == CS8 && (modes.c_iflag & ISTRIP) == 0;
}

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
    // terminfo's own mark of a capability that is no string: (char*)-1.
    const auto* absent =
        reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    return value == absent ? nullptr : value;
}

// `text` in lines of at most `width` columns, broken between words where it can be.
std::vector<std::string> wrap_words(std::string_view text, std::size_t width)
{
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        start = end + 1;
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

bool terminal_has_title()
{
    const char* type = std::getenv("TERM");
    const char* status_line = capability("tsl");
    return has_window_title({
        .type = type == nullptr ? "" : type,
        .xterm_extensions = tigetflag("XT") > 0,
        .status_line = status_line == nullptr ? "" : status_line,
    });
}

// Bytes for the terminal outside ncurses, which has sent all it holds at
// the end of each drawing; a terminal that takes nothing more is let be.
void write_to_terminal(std::string_view bytes)
{
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
    static_cast<void>(write_whole(output_fd, {start, bytes.size()}));
}

std::string_view terminal_type()
{
    const char* type = std::getenv("TERM");
    return type == nullptr ? std::string_view() : std::string_view(type);
}

}  // namespace

OpenedTerminal NcursesTerminal::open()
{
    if (::isatty(input_fd) == 0 || ::isatty(output_fd) == 0) {
        return {nullptr, "standard input and output must be a terminal"};
    }
    termios modes{};
    if (::tcgetattr(output_fd, &modes) != 0) {
        return {nullptr, std::string("the terminal's modes cannot be read: ") + std::strerror(errno)};
    }
    if (std::optional<std::string> refusal = terminfo_refusal(terminal_type(), output_fd)) {
        return {nullptr, std::move(*refusal)};
    }
    use_the_users_locale();
    ::screen* session = newterm(nullptr, stdout, stdin);
    if (session == nullptr) {
        return {nullptr, "ncurses cannot set up terminal '" + std::string(terminal_type()) + "'"};
    }
    return {std::unique_ptr<NcursesTerminal>(new NcursesTerminal(session, modes)), {}};
}

NcursesTerminal::NcursesTerminal(::screen* session, const termios& saved_modes)
    : session_(session), saved_modes_(saved_modes)
{
    configure_input();
    configure_meta_key(saved_modes);
    configure_colors();
    build_glyphs();
    has_title_ = terminal_has_title();
    arm_restore();
}

NcursesTerminal::~NcursesTerminal()
{
    if (title_saved_) {
        write_to_terminal(restore_title_bytes);
    }
    endwin();
    clear_terminal_restore();
    delscreen(session_);
}

void NcursesTerminal::configure_input()
{
    cbreak();  // Ctrl+C still raises SIGINT
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);  // waiting is done by ppoll()
    intrflush(stdscr, FALSE);
    if (!user_sets_escape_delay()) {
        set_escdelay(default_escape_delay_ms);
    }
    escape_delay_ = std::chrono::milliseconds(get_escdelay());
    typeahead(-1);  // finish every update even while keys arrive
}

// How Alt arrives. Most terminals send ESC before the key. Where ESC begins
// the terminal's own key sequences, ncurses itself waits the escape delay
// after an ESC, so what follows within it is already there when ncurses
// hands out the ESC. A terminal with a meta key that sets the eighth bit
// sends Alt so; in a locale of one-byte characters a byte with that bit that
// is no character of the locale is read as such a key. (In UTF-8 the byte
// begins a character, and a terminal that sends the bit then sends it as
// one; such a character stays a character.) The terminal's meta mode is
// left as the user has it: meta() is not called.
void NcursesTerminal::configure_meta_key(const termios& modes)
{
    curses_waits_after_escape_ = key_defined("\x1b") < 0;
    one_byte_characters_ = MB_CUR_MAX == 1;
    eight_bit_meta_ = one_byte_characters_ && tigetflag("km") > 0 && passes_eight_bits(modes);
}

void NcursesTerminal::configure_colors()
{
    if (has_colors()) {
        start_color();
        use_default_colors();
    }
    depth_ = color_depth(has_colors(), COLORS);
    pair_limit_ = std::min(COLOR_PAIRS, SHRT_MAX + 1);
}

void NcursesTerminal::build_glyphs()
{
    for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
        const auto code = static_cast<std::uint8_t>(byte);
        const auto character = static_cast<wchar_t>(machine::cp437_to_unicode(code));
        Glyph& glyph = glyphs_[byte];
        if (::wcwidth(character) == 1) {
            glyph.character = character;
        } else if (const std::optional<char> letter = line_drawing_letter(code)) {
            const chtype shape = acs_map[static_cast<unsigned char>(*letter)];
            glyph.line_drawing = (shape & A_ALTCHARSET) != 0;
            glyph.character =
                glyph.line_drawing ? static_cast<wchar_t>(*letter) : static_cast<wchar_t>(shape & A_CHARTEXT);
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
        .saved_title = title_saved_ ? restore_title_bytes.data() : nullptr,
    });
    const SignalsHeld held;  // no signal comes while the restore is disarmed to be replaced
    register_terminal_restore(restore_bytes_.c_str(), output_fd, saved_modes_);
}

void NcursesTerminal::set_title(std::string_view title)
{
    if (!has_title_) {
        return;
    }
    if (!title_saved_) {
        save_window_title();
    }
    write_to_terminal(title_bytes(title));
}

void NcursesTerminal::save_window_title()
{
    write_to_terminal(save_title_bytes);
    title_saved_ = true;
    arm_restore();
}

void NcursesTerminal::present(const machine::TextScreen& screen)
{
    if (resized_ || !large_enough()) {
        settle_size();
    }
    if (!full_redraw_ && shown_ && *shown_ == screen) {
        return;
    }
    draw(screen);
}

bool NcursesTerminal::large_enough() const
{
    return getmaxy(stdscr) >= machine::screen_rows && getmaxx(stdscr) >= machine::screen_columns;
}

// Waits, showing why, until the terminal holds the whole screen; the next
// drawing then repaints everything.
void NcursesTerminal::settle_size()
{
    const ResizeSignalHeld held;
    resized_ = false;
    while (!large_enough()) {
        show_enlarge_message();
        take_input(machine::no_time_limit);
        resized_ = false;
    }
    full_redraw_ = true;
}

void NcursesTerminal::show_enlarge_message()
{
    const std::string message = "Please enlarge this terminal to " + std::to_string(machine::screen_columns) +
                                " columns by " + std::to_string(machine::screen_rows) + " rows (it has " +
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

void NcursesTerminal::draw(const machine::TextScreen& screen)
{
    const bool everything = full_redraw_ || !shown_;
    if (everything) {
        werase(stdscr);
        clearok(curscr, TRUE);  // the terminal may have reflowed what it showed
    }
    for (int row = 1; row <= machine::screen_rows; ++row) {
        for (int column = 1; column <= machine::screen_columns; ++column) {
            const machine::Cell cell = screen.cell(row, column);
            if (everything || shown_->cell(row, column) != cell) {
                draw_cell(row, column, cell);
            }
        }
    }
    place_cursor(screen.cursor);
    wrefresh(stdscr);
    shown_ = screen;
    full_redraw_ = false;
}

void NcursesTerminal::draw_cell(int row, int column, machine::Cell cell)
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
    mvwadd_wchnstr(stdscr, row - 1, column - 1, &shown, 1);
}

// A cursor past the last column (after a write into it) shows on the last.
void NcursesTerminal::place_cursor(const machine::Cursor& cursor)
{
    curs_set(cursor.visible ? 1 : 0);
    const int row = std::clamp(cursor.row, 1, machine::screen_rows);
    const int column = std::clamp(cursor.column, 1, machine::screen_columns);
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

machine::DosKey NcursesTerminal::next_key(std::chrono::milliseconds wait)
{
    const ResizeSignalHeld held;
    if (pending_.empty()) {
        read_available();
    }
    if (pending_.empty() && !resized_) {
        if (decoder_.holds_escape()) {
            finish_escape();
        } else {
            take_input(wait);
        }
    }
    if (resized_) {
        settle_size();
        if (shown_) {
            const machine::TextScreen screen = *shown_;
            draw(screen);
        }
    }
    if (pending_.empty()) {
        return {};
    }
    machine::DosKey key = std::move(pending_.front());
    pending_.pop_front();
    return key;
}

// An ESC that ncurses handed out at once: the rest of an Alt key gets the
// escape delay to come.
void NcursesTerminal::finish_escape()
{
    if (!take_input(escape_delay_)) {
        release_escape();
    }
}

void NcursesTerminal::release_escape()
{
    if (std::optional<machine::DosKey> key = decoder_.pause()) {
        pending_.push_back(std::move(*key));
    }
}

// Returns false when the wait ran out with nothing.
bool NcursesTerminal::take_input(std::chrono::milliseconds wait)
{
    switch (wait_for_input(wait)) {
    case InputWait::nothing: return false;
    case InputWait::hung_up: hang_up();
    case InputWait::interrupted: read_available(); return true;
    case InputWait::ready: break;
    }
    if (read_available()) {
        empty_reads_ = 0;
    } else if (++empty_reads_ >= empty_reads_before_hang_up) {
        hang_up();
    }
    return true;
}

// Sleeps in ppoll until input, a signal or the end of `wait`.
NcursesTerminal::InputWait NcursesTerminal::wait_for_input(std::chrono::milliseconds wait)
{
    pollfd input{input_fd, POLLIN, 0};
    const sigset_t signals = waiting_signal_mask();
    timespec limit{};
    if (wait != machine::no_time_limit) {
        const auto milliseconds = std::max<std::chrono::milliseconds::rep>(wait.count(), 0);
        limit.tv_sec = static_cast<std::time_t>(milliseconds / 1000);
        limit.tv_nsec = static_cast<long>(milliseconds % 1000 * 1'000'000);
    }
    const int ready = ::ppoll(&input, 1, wait == machine::no_time_limit ? nullptr : &limit, &signals);
    if (ready < 0) {
        return InputWait::interrupted;  // a resize, or another signal
    }
    if (ready == 0) {
        return InputWait::nothing;
    }
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return InputWait::hung_up;
    }
    return InputWait::ready;
}

// Takes every key that ncurses has or can read without waiting (it keeps
// bytes of its own, so an idle descriptor does not mean no key). Returns
// whether anything at all was read. A key read while the terminal is too
// small for the screen is dropped: it was typed at the request to enlarge
// the terminal, not at the screen it would go to.
bool NcursesTerminal::read_available()
{
    bool anything = false;
    for (std::optional<CursesInput> input = read_input(); input; input = read_input()) {
        anything = true;
        if (input->kind == CursesInput::Kind::key_code && input->code == KEY_RESIZE) {
            resized_ = true;
            continue;
        }
        if (!large_enough()) {
            continue;
        }
        for (machine::DosKey& key : decoder_.feed(*input)) {
            pending_.push_back(std::move(key));
        }
    }
    if (curses_waits_after_escape_) {
        release_escape();  // nothing came within the escape delay
    }
    return anything;
}

// One input from ncurses without waiting; empty when there is none. In a
// locale of one-byte characters it is read a byte at a time, so that a byte
// which is no character of the locale still arrives.
std::optional<CursesInput> NcursesTerminal::read_input() const
{
    if (!one_byte_characters_) {
        wint_t code = 0;
        const int status = wget_wch(stdscr, &code);
        if (status == ERR) {
            return std::nullopt;
        }
        return CursesInput{status == KEY_CODE_YES ? CursesInput::Kind::key_code : CursesInput::Kind::character,
                           static_cast<std::uint32_t>(code)};
    }
    const int code = wgetch(stdscr);
    if (code == ERR) {
        return std::nullopt;
    }
    if (code >= KEY_MIN) {
        return CursesInput{CursesInput::Kind::key_code, static_cast<std::uint32_t>(code)};
    }
    if (const wint_t character = ::btowc(code); character != WEOF) {
        return CursesInput{CursesInput::Kind::character, static_cast<std::uint32_t>(character)};
    }
    if (eight_bit_meta_ && code > 0x7F) {
        return CursesInput{CursesInput::Kind::meta_character, static_cast<std::uint32_t>(code & 0x7F)};
    }
    return CursesInput{CursesInput::Kind::character, unreadable_character};
}

// The terminal has gone: end as a hang-up does, with the emergency clean-up.
void NcursesTerminal::hang_up()
{
    ::raise(SIGHUP);
    run_emergency_cleanup();  // SIGHUP was ignored or blocked
    std::_Exit(128 + SIGHUP);
}

void NcursesTerminal::beep()
{
    ::beep();
}

}  // namespace host
