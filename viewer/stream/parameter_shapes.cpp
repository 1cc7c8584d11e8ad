#include "viewer/stream/parameter_shapes.hpp"

namespace viewer {
namespace {

constexpr ParameterShape fixed(std::uint8_t count)
{
    return {count, ParameterTail::none, 1, 0};
}

constexpr ParameterShape counted(std::uint8_t leading, std::uint8_t unit)
{
    return {leading, ParameterTail::counted, unit, 0};
}

constexpr ParameterShape tab_list(std::uint8_t leading, std::uint8_t limit)
{
    return {leading, ParameterTail::nul_list, 1, limit};
}

constexpr ParameterShape page_length{1, ParameterTail::page_length, 1, 0};

ParameterShape epson_shape(char letter)
{
    switch (letter) {
    case '*': return {3, ParameterTail::bit_image, 1, 0};
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':  // bit images of one density
        return counted(2, 1);
    case '^':  // 9-dot graphics: two bytes a column
        return counted(3, 2);
    case '(':  // extended commands: ESC ( c nL nH and n bytes
        return counted(3, 1);
    case '&': return {3, ParameterTail::user_characters, 1, 0};
    case 'B':  // vertical tabs
        return tab_list(0, 16);
    case 'D':  // horizontal tabs
        return tab_list(0, 32);
    case 'b':  // vertical tabs of a channel
        return tab_list(1, 16);
    case 'C': return page_length;
    case ':':  // copy the ROM characters: NUL n NUL
        return fixed(3);
    case '$':
    case '\\':
    case '?':
    case 'c':
    case 'e':
    case 'f': return fixed(2);
    case ' ':
    case '!':
    case '%':
    case '+':
    case '-':
    case '/':
    case '3':
    case 'A':
    case 'I':
    case 'J':
    case 'N':
    case 'Q':
    case 'R':
    case 'S':
    case 'U':
    case 'W':
    case 'a':
    case 'i':
    case 'j':
    case 'k':
    case 'l':
    case 'p':
    case 'q':
    case 'r':
    case 's':
    case 't':
    case 'w':
    case 'x':
    case 0x19: return fixed(1);
    default: return fixed(0);
    }
}

ParameterShape ibm_shape(char letter)
{
    switch (letter) {
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':  // bit images
        return counted(2, 1);
    case '[':  // ESC [ c nL nH and n bytes
        return counted(3, 1);
    case '\\':  // print n characters from the full character chart
    case '=':   // download n bytes
        return counted(2, 1);
    case 'B': return tab_list(0, 64);
    case 'D': return tab_list(0, 28);
    case 'C': return page_length;
    case 'X':  // left and right margins
        return fixed(2);
    case '-':
    case '3':
    case '5':
    case 'A':
    case 'I':
    case 'J':
    case 'N':
    case 'P':
    case 'Q':
    case 'S':
    case 'U':
    case 'W':
    case '^':
    case '_':
    case 'x': return fixed(1);
    default: return fixed(0);
    }
}

}  // namespace

ParameterShape parameter_shape(CommandSet set, std::uint8_t letter)
{
    const auto character = static_cast<char>(letter);
    return set == CommandSet::ibm ? ibm_shape(character) : epson_shape(character);
}

std::uint32_t bit_image_unit(std::uint8_t density)
{
    switch (density) {
    case 32:
    case 33:
    case 38:
    case 39:
    case 40:  // 24-dot densities
        return 3;
    case 71:
    case 72:
    case 73:  // 48-dot densities
        return 6;
    default: return 1;
    }
}

}  // namespace viewer
