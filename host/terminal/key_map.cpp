#include "host/terminal/key_map.hpp"

#include <curses.h>

#include <array>
#include <string_view>

#include "machine/cp437.hpp"

namespace host {
namespace {

struct ScanKey {
    int curses_key;
    std::uint8_t scan_code;
};

// Function and editing keys: the PC reports each as a zero byte followed by
// the key's scan code. Shift+F1 to Shift+F10 reach curses as F13 to F22.
constexpr std::array<ScanKey, 33> scan_keys{{
    // curses key     scan code      // PC key
    {KEY_F(1), 59},    // F1
    {KEY_F(2), 60},    // F2
    {KEY_F(3), 61},    // F3
    {KEY_F(4), 62},    // F4
    {KEY_F(5), 63},    // F5
    {KEY_F(6), 64},    // F6
    {KEY_F(7), 65},    // F7
    {KEY_F(8), 66},    // F8
    {KEY_F(9), 67},    // F9
    {KEY_F(10), 68},   // F10
    {KEY_F(11), 133},  // F11
    {KEY_F(12), 134},  // F12
    {KEY_F(13), 84},   // Shift+F1
    {KEY_F(14), 85},   // Shift+F2
    {KEY_F(15), 86},   // Shift+F3
    {KEY_F(16), 87},   // Shift+F4
    {KEY_F(17), 88},   // Shift+F5
    {KEY_F(18), 89},   // Shift+F6
    {KEY_F(19), 90},   // Shift+F7
    {KEY_F(20), 91},   // Shift+F8
    {KEY_F(21), 92},   // Shift+F9
    {KEY_F(22), 93},   // Shift+F10
    {KEY_UP, 72},      // Up
    {KEY_DOWN, 80},    // Down
    {KEY_LEFT, 75},    // Left
    {KEY_RIGHT, 77},   // Right
    {KEY_HOME, 71},    // Home
    {KEY_END, 79},     // End
    {KEY_PPAGE, 73},   // PgUp
    {KEY_NPAGE, 81},   // PgDn
    {KEY_IC, 82},      // Insert
    {KEY_DC, 83},      // Delete
    {KEY_BTAB, 15},    // Shift+Tab
}};

// Alt with a key of the typewriter rows: a zero byte and the scan code,
// which counts up along each row of the PC keyboard.
struct AltRow {
    std::string_view characters;
    std::uint8_t first_scan_code;
};

constexpr std::array<AltRow, 4> alt_rows{{
    // characters       first scan code  // PC keys
    {"qwertyuiop", 0x10},    // Alt+Q to Alt+P
    {"asdfghjkl", 0x1E},     // Alt+A to Alt+L
    {"zxcvbnm", 0x2C},       // Alt+Z to Alt+M
    {"1234567890-=", 0x78},  // Alt+1 to Alt+0, Alt+-, Alt+=
}};

constexpr char enter = '\x0D';
constexpr char backspace = '\x08';
constexpr char escape = '\x1B';
constexpr char32_t delete_code = 0x7F;
constexpr char32_t last_plain_control = 0x1B;  // ESC; 1-26 are Ctrl+A to Ctrl+Z

machine::DosKey scan_key(std::uint8_t scan_code)
{
    return machine::DosKey{'\0', static_cast<char>(scan_code)};
}

std::optional<machine::DosKey> key_from_key_code(std::uint32_t code)
{
    const auto key = static_cast<int>(code);
    if (key == KEY_ENTER) {
        return machine::DosKey(1, enter);
    }
    if (key == KEY_BACKSPACE) {
        return machine::DosKey(1, backspace);
    }
    for (const ScanKey& entry : scan_keys) {
        if (entry.curses_key == key) {
            return scan_key(entry.scan_code);
        }
    }
    return std::nullopt;
}

std::optional<machine::DosKey> key_from_character(char32_t character)
{
    // Only CR is ENTER: LF is Ctrl+J, which the tty passes as it is (nonl).
    if (character == static_cast<char32_t>(enter)) {
        return machine::DosKey(1, enter);
    }
    if (character == delete_code || character == static_cast<char32_t>(backspace)) {
        return machine::DosKey(1, backspace);
    }
    if (character >= 1 && character <= last_plain_control) {
        return machine::DosKey(1, static_cast<char>(character));
    }
    const std::optional<std::uint8_t> byte = machine::cp437_from_unicode(character);
    if (!byte) {
        return std::nullopt;
    }
    return machine::DosKey(1, static_cast<char>(*byte));
}

std::optional<machine::DosKey> alt_key(std::uint32_t code)
{
    char32_t character = static_cast<char32_t>(code);
    if (character >= U'A' && character <= U'Z') {
        character += U'a' - U'A';
    }
    for (const AltRow& row : alt_rows) {
        for (std::size_t place = 0; place < row.characters.size(); ++place) {
            if (static_cast<char32_t>(row.characters[place]) == character) {
                return scan_key(static_cast<std::uint8_t>(row.first_scan_code + place));
            }
        }
    }
    return std::nullopt;
}

bool is_escape(CursesInput input)
{
    return input.kind == CursesInput::Kind::character && input.code == static_cast<std::uint32_t>(escape);
}

}  // namespace

std::optional<machine::DosKey> dos_key_from_curses(bool is_key_code, std::uint32_t code)
{
    return is_key_code ? key_from_key_code(code) : key_from_character(static_cast<char32_t>(code));
}

std::vector<machine::DosKey> KeyDecoder::feed(CursesInput input)
{
    if (input.kind == CursesInput::Kind::meta_character) {
        // The eighth bit is the terminal's other way of sending ESC first.
        std::vector<machine::DosKey> keys = feed({CursesInput::Kind::character, static_cast<std::uint32_t>(escape)});
        for (machine::DosKey& key : feed({CursesInput::Kind::character, input.code})) {
            keys.push_back(std::move(key));
        }
        return keys;
    }
    std::vector<machine::DosKey> keys;
    if (holds_escape_) {
        holds_escape_ = false;
        if (input.kind == CursesInput::Kind::character) {
            if (std::optional<machine::DosKey> alt = alt_key(input.code)) {
                keys.push_back(std::move(*alt));
                return keys;
            }
        }
        keys.emplace_back(1, escape);
    }
    if (is_escape(input)) {
        holds_escape_ = true;
    } else if (std::optional<machine::DosKey> key =
                   dos_key_from_curses(input.kind == CursesInput::Kind::key_code, input.code)) {
        keys.push_back(std::move(*key));
    }
    return keys;
}

std::optional<machine::DosKey> KeyDecoder::pause()
{
    if (!holds_escape_) {
        return std::nullopt;
    }
    holds_escape_ = false;
    return machine::DosKey(1, escape);
}

}  // namespace host
