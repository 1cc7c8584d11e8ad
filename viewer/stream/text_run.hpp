// A stretch of characters the head printed in one style on one line.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/stream/print_style.hpp"

namespace viewer {

struct TextRun {
    std::int64_t paper = 0;  // paper moved before the line, 1/216 inch: the line's top
    int head = 0;            // where the first character starts, 1/120 inch from the line's left end
    int advance = 0;         // width of each character, 1/120 inch
    PrintStyle style;
    // How many resets (ESC @) and line cancels (CAN) came before the text:
    // a new value marks the start of a new label.
    std::uint32_t end_marks = 0;
    std::string text;  // UTF-8
    int length = 0;    // characters in `text`

    bool operator==(const TextRun&) const = default;
};

}  // namespace viewer
