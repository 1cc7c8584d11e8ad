/*
 * Keeps the screen's cells row after row in one array, so that a block of whole rows is a single
 * range to fill or copy.
 */
#include "machine/text_screen.hpp"

#include <algorithm>
#include <cassert>

namespace machine {

std::size_t TextScreen::index(int row, int column)
{
    assert(row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns);
    // Row 2, column 1 is cell 80; row 25, column 80 is cell 1999, the last.
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(screen_columns) +
           static_cast<std::size_t>(column - 1);
}

Cell TextScreen::cell(int row, int column) const
{
    return cells_[index(row, column)];
}

void TextScreen::set_cell(int row, int column, Cell value)
{
    cells_[index(row, column)] = value;
}

void TextScreen::fill_rows(int first_row, int last_row, Cell value)
{
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(index(first_row, 1)),
              cells_.begin() + static_cast<std::ptrdiff_t>(index(last_row, screen_columns)) + 1, value);
}

void TextScreen::scroll_up(int first_row, int last_row, Cell blank)
{
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(index(first_row, 1));
    const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(index(last_row, screen_columns)) + 1;
    // The ranges overlap, which a forward copy to a lower place allows. For a single row nothing
    // is copied and it is only blanked.
    std::copy(first + screen_columns, end, first);
    fill_rows(last_row, last_row, blank);
}

}  // namespace machine
