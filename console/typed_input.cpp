// The keyboard: keys polled without waiting on the DOS side, typed lines with
// echo and BACKSPACE, and the two prompts that read them.
#include "console/answer_field.hpp"
#include "console/console.hpp"

namespace console {
namespace {

// A poll that finds a key waiting, or none: the DOS poll.
constexpr std::chrono::milliseconds no_wait{0};

constexpr char enter = 13;
constexpr char backspace = 8;
constexpr char escape = 27;

}  // namespace

void Console::show()
{
    parts_.display.present(screen_);
}

// The prompt loops poll and write their prompt again on every pass. Once a
// poll has found no key and the screen has not changed since, the next pass
// would only do the same again: the poll then sleeps in the terminal's input
// wait until a key (or a resize, or a signal) comes, which is the same run
// without the wake-ups.
std::string Console::poll_key()
{
    show();
    const bool idle = idle_screen_ && *idle_screen_ == screen_;
    std::string key = parts_.keyboard.next_key(idle ? machine::no_time_limit : no_wait);
    if (key.empty()) {
        idle_screen_ = screen_;
    } else {
        idle_screen_.reset();
    }
    return key;
}

void Console::beep()
{
    show();
    parts_.speaker.beep();
}

void Console::erase_typed(std::vector<machine::Cursor>& typed_at, std::string& line)
{
    const machine::Cursor at = typed_at.back();
    typed_at.pop_back();
    line.pop_back();
    screen_.cursor.row = at.row;
    screen_.cursor.column = at.column;
    machine::Cell cell = blank();
    screen_.set_cell(at.row, at.column, cell);
}

std::string Console::read_typed_line()
{
    std::string line;
    std::vector<machine::Cursor> typed_at;  // where each typed character stands
    for (;;) {
        const std::string key = poll_key();
        if (key.empty() || key.size() > 1) {
            continue;  // no key, or a function or cursor key
        }
        const char c = key[0];
        if (c == enter) {
            line_end();
            return line;
        }
        if (c == backspace || c == escape) {
            do {
                if (!line.empty()) {
                    erase_typed(typed_at, line);
                }
            } while (c == escape && !line.empty());
            continue;
        }
        if (static_cast<unsigned char>(c) < 32) {
            continue;
        }
        if (line.size() == typed_line_limit) {
            beep();
            continue;
        }
        scrolled_ = false;
        write_char(c);
        if (scrolled_) {
            for (auto& at : typed_at) {
                --at.row;
            }
        }
        typed_at.push_back({screen_.cursor.row, screen_.cursor.column - 1, true});
        line += c;
    }
}

std::string Console::ask_field(std::string_view prompt, bool mark)
{
    for (;;) {
        write_raw(prompt);
        if (mark) {
            write_raw("? ");
        }
        if (auto field = answer_field(read_typed_line())) {
            return *field;
        }
        line_end();
        write_raw("Redo from start");
        line_end();
    }
}

std::string Console::ask_line(std::string_view prompt)
{
    write_raw(prompt);
    return read_typed_line();
}

}  // namespace console
