// The label a program prints: for a 5.25-inch or a 3.5-inch disk. The
// label stocks (sheet_stocks.hpp) are cut for one or the other.
#pragma once

namespace machine {

enum class LabelSize { five_and_a_quarter, three_and_a_half };

}  // namespace machine
