/*
 * Checks how a key read from curses becomes the bytes that DOS gives for it: one byte for a
 * character, a zero and a scan code for a function or cursor key, or no value where there is no
 * counterpart. A table pairs each input with its expected result, two small helpers write the two
 * DOS forms, and one test runs dos_key_from_curses over the rows. The kind of key travels beside
 * its code because curses numbers its keys in the same range as characters.
 */
#include "machine/terminal/key_map.hpp"

#include <gtest/gtest.h>

#include <curses.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using machine::DosKey;

// The flag separates the two results of a wide curses read, a key code or a character. An empty
// `expected` means that the key gives nothing.
struct KeyCase {
    const char* name;
    bool is_key_code;
    std::uint32_t code;
    std::optional<DosKey> expected;
};

// The extended form, two characters long: the leading zero is part of the key. Codes above 127,
// such as 133 for F11, keep their bits in the cast even where char is signed.
DosKey scan(int code)
{
    return DosKey{'\0', static_cast<char>(code)};
}

// The parentheses ask for one copy of the character. In braces, as in scan above, the 1 would
// become a character of its own.
DosKey byte(int code)
{
    return DosKey(1, static_cast<char>(code));
}

constexpr bool character = false;
constexpr bool key_code = true;

std::uint32_t curses_key(int key)
{
    return static_cast<std::uint32_t>(key);
}

// Function keys go by runs: F1 to F10 give 59 to 68, F11 and F12 jump to 133 and 134, and curses'
// keys 13 to 22, which are Shift+F1 to Shift+F10, give 84 to 93 (13 + 71 = 84). Characters beyond
// ASCII become their PC code page byte, 0xE9 giving 0x82, or nothing if they have none. The last
// two rows swap the kinds, so that a code is shown to count only together with its flag.
const std::vector<KeyCase>& key_cases()
{
    static const std::vector<KeyCase> cases{
        // name               kind       code                       DOS key
        {"line feed",         character, '\n',                      byte(13)},
        {"carriage return",   character, '\r',                      byte(13)},
        {"KEY_ENTER",         key_code,  curses_key(KEY_ENTER),     byte(13)},
        {"DEL",               character, 127,                       byte(8)},
        {"Ctrl+H",            character, 8,                         byte(8)},
        {"KEY_BACKSPACE",     key_code,  curses_key(KEY_BACKSPACE), byte(8)},
        {"ESC",               character, 27,                        byte(27)},
        {"TAB",               character, 9,                         byte(9)},
        {"Ctrl+A",            character, 1,                         byte(1)},
        {"Ctrl+Z",            character, 26,                        byte(26)},
        {"Ctrl+@",            character, 0,                         std::nullopt},
        {"Ctrl+\\",           character, 28,                        std::nullopt},
        {"Ctrl+_",            character, 31,                        std::nullopt},
        {"blank",             character, ' ',                       byte(' ')},
        {"letter",            character, 'a',                       byte('a')},
        {"tilde",             character, '~',                       byte('~')},
        {"e acute",           character, 0xE9,                      byte(0x82)},
        {"double corner",     character, 0x2554,                    byte(201)},
        {"no-break space",    character, 0xA0,                      byte(255)},
        {"smiley glyph",      character, 0x263A,                    std::nullopt},
        {"euro sign",         character, 0x20AC,                    std::nullopt},
        {"C1 control",        character, 0x85,                      std::nullopt},
        {"F1",                key_code,  curses_key(KEY_F(1)),      scan(59)},
        {"F10",               key_code,  curses_key(KEY_F(10)),     scan(68)},
        {"F11",               key_code,  curses_key(KEY_F(11)),     scan(133)},
        {"F12",               key_code,  curses_key(KEY_F(12)),     scan(134)},
        {"Shift+F1",          key_code,  curses_key(KEY_F(13)),     scan(84)},
        {"Shift+F10",         key_code,  curses_key(KEY_F(22)),     scan(93)},
        {"F23",               key_code,  curses_key(KEY_F(23)),     std::nullopt},
        {"Up",                key_code,  curses_key(KEY_UP),        scan(72)},
        {"Down",              key_code,  curses_key(KEY_DOWN),      scan(80)},
        {"Left",              key_code,  curses_key(KEY_LEFT),      scan(75)},
        {"Right",             key_code,  curses_key(KEY_RIGHT),     scan(77)},
        {"Home",              key_code,  curses_key(KEY_HOME),      scan(71)},
        {"End",               key_code,  curses_key(KEY_END),       scan(79)},
        {"PgUp",              key_code,  curses_key(KEY_PPAGE),     scan(73)},
        {"PgDn",              key_code,  curses_key(KEY_NPAGE),     scan(81)},
        {"Insert",            key_code,  curses_key(KEY_IC),        scan(82)},
        {"Delete",            key_code,  curses_key(KEY_DC),        scan(83)},
        {"Shift+Tab",         key_code,  curses_key(KEY_BTAB),      scan(15)},
        {"KEY_RESIZE",        key_code,  curses_key(KEY_RESIZE),    std::nullopt},
        {"KEY_MOUSE",         key_code,  curses_key(KEY_MOUSE),     std::nullopt},
        {"letter code as key",key_code,  'A',                       std::nullopt},
        {"key code as text",  character, curses_key(KEY_UP),        std::nullopt},
    };
    return cases;
}

TEST(KeyMap, DecodesEachKindOfKey)
{
    for (const KeyCase& c : key_cases()) {
        // Names the row in a failure, as the loop runs through the whole table in one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine::dos_key_from_curses(c.is_key_code, c.code), c.expected);
    }
}

}  // namespace
