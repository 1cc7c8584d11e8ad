// What the printer keeps between bytes: the print modes, the line spacing
// (and on the IBM set the spacing stored by ESC A for ESC 2 to start), where
// the head stands and how far the paper has moved.
#pragma once

#include <cstdint>

#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/print_style.hpp"

namespace viewer {

struct PrinterState {
    PrintStyle style;
    int line_spacing = sixth_inch;    // 1/216 inch
    int stored_spacing = sixth_inch;  // IBM set: the text line spacing ESC 2 starts
    int head = 0;                     // 1/120 inch from the left end of the line
    std::int64_t paper = 0;           // 1/216 inch moved since the start
    std::uint32_t end_marks = 0;      // resets and line cancels so far
};

}  // namespace viewer
