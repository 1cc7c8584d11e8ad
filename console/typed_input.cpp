// The keyboard: keys polled without waiting on the DOS side, typed lines with
// echo and BACKSPACE, and the two prompts that read them.
#include "console/answer_field.hpp"
#include "console/console.hpp"

namespace console {
namespace {

// How long one empty poll lets the terminal sleep. A key ends the wait at
// once, so this bounds only how often an idle prompt loop runs.
constexpr std::chrono::milliseconds idle_poll{40};

constexpr char enter = 13;
constexpr char backspace = 8;
constexpr char escape = 27;

}  // namespace

void Console::show()
{
    parts_.display.present(screen_);
}

std::string Console::poll_key()
{
    show();
    return parts_.keyboard.next_key(idle_poll);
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
