#include "host/terminal/color_map.hpp"

#include <array>

namespace host {
namespace {

struct TerminalColor {
    int xterm;  // xterm 256-colour palette
    int ansi;   // ANSI order: black red green yellow blue magenta cyan white
};

// The 16 PC text colours, by DOS colour number. The xterm colours are the
// palette entries nearest the VGA ones; ANSI numbers red 1 and blue 4 the
// other way round from DOS, and cyan and brown/yellow likewise.
constexpr std::array<TerminalColor, 16> terminal_colors{{
    //  xterm  ansi     DOS  colour         VGA
    {16, 0},    //  0   black          000000
    {19, 4},    //  1   blue           0000AA
    {34, 2},    //  2   green          00AA00
    {37, 6},    //  3   cyan           00AAAA
    {124, 1},   //  4   red            AA0000
    {127, 5},   //  5   magenta        AA00AA
    {130, 3},   //  6   brown          AA5500
    {248, 7},   //  7   light grey     AAAAAA
    {240, 8},   //  8   dark grey      555555
    {63, 12},   //  9   light blue     5555FF
    {83, 10},   // 10   light green    55FF55
    {87, 14},   // 11   light cyan     55FFFF
    {203, 9},   // 12   light red      FF5555
    {207, 13},  // 13   light magenta  FF55FF
    {227, 11},  // 14   yellow         FFFF55
    {231, 15},  // 15   white          FFFFFF
}};

constexpr unsigned foreground_mask = 0x0F;
constexpr unsigned background_shift = 4;
constexpr unsigned background_mask = 0x07;
constexpr unsigned blink_bit = 0x80;
constexpr int bright = 8;

int foreground_of(std::uint8_t attribute)
{
    return static_cast<int>(attribute & foreground_mask);
}

int background_of(std::uint8_t attribute)
{
    return static_cast<int>((static_cast<unsigned>(attribute) >> background_shift) & background_mask);
}

const TerminalColor& color(int dos_color)
{
    return terminal_colors[static_cast<std::size_t>(dos_color)];
}

}  // namespace

ColorDepth color_depth(bool has_colors, int colors)
{
    if (!has_colors || colors < 8) {
        return ColorDepth::none;
    }
    if (colors >= 256) {
        return ColorDepth::many;
    }
    return colors >= 16 ? ColorDepth::sixteen : ColorDepth::eight;
}

CellStyle cell_style(std::uint8_t attribute, ColorDepth depth)
{
    const int foreground = foreground_of(attribute);
    const int background = background_of(attribute);
    CellStyle style;
    style.blink = (attribute & blink_bit) != 0;
    switch (depth) {
    case ColorDepth::many:
        style.foreground = color(foreground).xterm;
        style.background = color(background).xterm;
        break;
    case ColorDepth::sixteen:
        style.foreground = color(foreground).ansi;
        style.background = color(background).ansi;
        break;
    case ColorDepth::eight:
        style.foreground = color(foreground).ansi % bright;
        style.background = color(background).ansi;
        style.bold = foreground >= bright;
        break;
    case ColorDepth::none: style.reverse = background != 0; break;
    }
    return style;
}

}  // namespace host
