// The PC's colour text screen as a value: 25 rows of 80 cells (character and
// attribute byte) and a cursor. The console services write it; the terminal
// and cell_color read it. Rows and columns are 1-based.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Cursor {
    int row = 1;
    int column = 1;  // screen_columns + 1 after a write into the last column
    bool visible = true;
    friend bool operator==(const Cursor&, const Cursor&) = default;
};

class TextScreen {
public:
    [[nodiscard]] Cell cell(int row, int column) const;
    void set_cell(int row, int column, Cell value);
    void fill_rows(int first_row, int last_row, Cell value);
    // Moves rows first+1..last up by one and blanks the last with `blank`.
    void scroll_up(int first_row, int last_row, Cell blank);

    Cursor cursor;
    int border = 0;

    friend bool operator==(const TextScreen&, const TextScreen&) = default;

private:
    static std::size_t index(int row, int column);
    std::array<Cell, std::size_t{screen_rows} * std::size_t{screen_columns}> cells_{};
};

}  // namespace machine
