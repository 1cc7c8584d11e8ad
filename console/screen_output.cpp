// Writing to the text screen: the placement rule that starts an item on the
// next row when it does not fit, the pending wrap after column 80, scrolling
// of rows 1-24, and the print zones.
#include <algorithm>

#include "console/console.hpp"

namespace console {

using machine::screen_columns;
using machine::screen_rows;

machine::Cell Console::blank() const
{
    // Foregrounds 16 to 31 are colours 0 to 15 with the blink bit. Foreground 17 on background 1
    // gives 0x80 + 0x10 + 0x01 = 0x91; background 9 also gives 1, as only three bits are kept.
    const int blink = foreground_ >= 16 ? 0x80 : 0;
    const int attribute = blink | ((background_ % 8) << 4) | (foreground_ % 16);
    return {' ', static_cast<std::uint8_t>(attribute)};
}

void Console::set_screen_width(int /*columns*/)
{
    // The screen always has 80 columns.
}

void Console::set_text_mode()
{
    // The screen is always in the 25-row colour text mode.
}

void Console::clear_screen()
{
    screen_.fill_rows(1, screen_rows, blank());
    screen_.cursor.row = 1;
    screen_.cursor.column = 1;
}

void Console::locate(int row, int column)
{
    // Clamping means locate cannot set the pending-wrap column, one past the last; only writing a
    // character gets there.
    screen_.cursor.row = std::clamp(row, 1, screen_rows);
    screen_.cursor.column = std::clamp(column, 1, screen_columns);
}

void Console::set_cursor_visible(bool on)
{
    screen_.cursor.visible = on;
}

void Console::set_colors(int foreground, int background)
{
    foreground_ = foreground & 31;
    background_ = background & 15;
}

void Console::set_colors(int foreground, int background, int border)
{
    set_colors(foreground, background);
    screen_.border = border & 15;
}

int Console::cell_color(int row, int column) const
{
    return screen_.cell(row, column).attribute;
}

// Returns true when the text rows scrolled. A cursor placed below them by locate also scrolls them
// and lands on the last text row.
bool Console::line_end()
{
    auto& cursor = screen_.cursor;
    cursor.column = 1;
    if (cursor.row < text_rows) {
        ++cursor.row;
        return false;
    }
    cursor.row = text_rows;
    screen_.scroll_up(1, text_rows, blank());
    return true;
}

void Console::write_char(char c)
{
    auto& cursor = screen_.cursor;
    if (cursor.column > screen_columns) {
        // line_end must stand first, or a scrolled_ that is already true would skip it. The flag
        // is only ever set here; read_typed_line clears it before a character and uses it to move
        // its remembered positions up.
        scrolled_ = line_end() || scrolled_;
    }
    machine::Cell cell = blank();
    cell.character = static_cast<std::uint8_t>(c);
    screen_.set_cell(cursor.row, cursor.column, cell);
    ++cursor.column;
}

void Console::write_raw(std::string_view text)
{
    for (const char c : text) {
        write_char(c);
    }
}

void Console::put_text(std::string_view text)
{
    // Columns already used: 80 while a wrap is pending, so any non-empty text then moves to the
    // next row.
    const int c = screen_.cursor.column - 1;
    if (c > 0 && static_cast<int>(text.size()) > screen_columns - c) {
        line_end();
    }
    write_raw(text);
}

void Console::put_line(std::string_view text)
{
    put_text(text);
    line_end();
}

void Console::put_zone(std::string_view text)
{
    put_text(text);
    const int c = screen_.cursor.column - 1;
    // Blanks up to the next zone, from 1 to zone_width: text ending exactly on a zone boundary is
    // followed by a whole blank zone.
    const int s = zone_width - c % zone_width;
    // The next zone must fit completely on the row, otherwise output goes on at the next row.
    if (c + s + zone_width <= screen_columns) {
        write_raw(std::string(static_cast<std::size_t>(s), ' '));
    } else {
        line_end();
    }
}

void Console::put_spaces(int n)
{
    if (n > 0) {
        // Whole rows are dropped: 85 writes 5 blanks and 80 writes none.
        write_raw(std::string(static_cast<std::size_t>(n % screen_columns), ' '));
    }
}

}  // namespace console
