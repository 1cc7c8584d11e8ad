// The PC's text colours on the host terminal: the attribute byte of a cell
// (bits 0-3 foreground 0-15, bits 4-6 background 0-7, bit 7 blink) as
// terminal colour numbers and video attributes, for as many colours as the
// terminal has.
#pragma once

#include <cstdint>

namespace host {

enum class ColorDepth {
    none,     // no colour: background shown as reverse video
    eight,    // ANSI colours 0-7, bright foregrounds in bold
    sixteen,  // ANSI colours 0-15
    many,     // 256 or more: xterm palette colours near the VGA ones
};

[[nodiscard]] ColorDepth color_depth(bool has_colors, int colors);

struct CellStyle {
    int foreground = -1;  // terminal colour number; -1 without colour
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

[[nodiscard]] CellStyle cell_style(std::uint8_t attribute, ColorDepth depth);

}  // namespace host
