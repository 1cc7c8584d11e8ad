#include "host/terminal/line_drawing.hpp"

#include <array>

namespace host {
namespace {

struct LineDrawing {
    std::uint8_t byte;
    char letter;
};

// Code page 437 bytes and the VT100 line-drawing letter of their shape.
constexpr std::array<LineDrawing, 58> line_drawings{{
    // byte  letter      glyphs
    {179, 'x'}, {186, 'x'},                          // vertical line      │ ║
    {196, 'q'}, {205, 'q'},                          // horizontal line    ─ ═
    {218, 'l'}, {201, 'l'}, {213, 'l'}, {214, 'l'},  // upper left corner  ┌ ╔ ╒ ╓
    {191, 'k'}, {187, 'k'}, {184, 'k'}, {183, 'k'},  // upper right corner ┐ ╗ ╕ ╖
    {192, 'm'}, {200, 'm'}, {212, 'm'}, {211, 'm'},  // lower left corner  └ ╚ ╘ ╙
    {217, 'j'}, {188, 'j'}, {190, 'j'}, {189, 'j'},  // lower right corner ┘ ╝ ╛ ╜
    {195, 't'}, {204, 't'}, {198, 't'}, {199, 't'},  // tee to the right   ├ ╠ ╞ ╟
    {180, 'u'}, {185, 'u'}, {181, 'u'}, {182, 'u'},  // tee to the left    ┤ ╣ ╡ ╢
    {193, 'v'}, {202, 'v'}, {207, 'v'}, {208, 'v'},  // tee upwards        ┴ ╩ ╧ ╨
    {194, 'w'}, {203, 'w'}, {209, 'w'}, {210, 'w'},  // tee downwards      ┬ ╦ ╤ ╥
    {197, 'n'}, {206, 'n'}, {216, 'n'}, {215, 'n'},  // crossing           ┼ ╬ ╪ ╫
    {176, 'a'}, {177, 'a'}, {178, 'a'},              // shades             ░ ▒ ▓
    {219, '0'},                                      // block              █
    {4, '`'},                                        // diamond            ♦
    {7, '~'},   {249, '~'}, {250, '~'},              // bullet             • ∙ ·
    {248, 'f'},                                      // degree             °
    {241, 'g'},                                      // plus or minus      ±
    {243, 'y'}, {242, 'z'},                          // at most, at least  ≤ ≥
    {227, '{'},                                      // pi                 π
    {156, '}'},                                      // pound              £
    {24, '-'},  {25, '.'},  {26, '+'},  {27, ','},   // arrows             ↑ ↓ → ←
}};

}  // namespace

std::optional<char> line_drawing_letter(std::uint8_t byte)
{
    for (const LineDrawing& entry : line_drawings) {
        if (entry.byte == byte) {
            return entry.letter;
        }
    }
    return std::nullopt;
}

}  // namespace host
