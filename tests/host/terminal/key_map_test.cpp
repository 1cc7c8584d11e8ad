/*
 * Checks the way from curses input to DOS keys at two levels. dos_key_from_curses is tested as a
 * plain lookup of one code, with a flag that tells key codes from characters. KeyDecoder is tested
 * on whole sequences, since an ESC may be a key of its own or the start of an Alt key, and it has
 * to hold the ESC until the next input or a pause decides. Small helpers build the inputs and the
 * expected keys, so that the tables stay readable.
 */
#include "host/terminal/key_map.hpp"

#include <gtest/gtest.h>

#include <curses.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using machine::DosKey;

// One lookup and its result; an empty expected means that the input gives no DOS key at all, which
// differs from a key of byte zero.
struct KeyCase {
    const char* name;
    bool is_key_code;
    std::uint32_t code;
    std::optional<DosKey> expected;
};

// An extended key is two characters, a zero and then the scan code. The braces list both
// characters, whereas the parentheses in byte() mean a count and a character, so the two forms
// must not be swapped.
DosKey scan(int code)
{
    return DosKey{'\0', static_cast<char>(code)};
}

DosKey byte(int code)
{
    return DosKey(1, static_cast<char>(code));
}

// These two names fill the is_key_code column of the table, where a bare true or false would say
// little.
constexpr bool character = false;
constexpr bool key_code = true;

// Curses defines its key constants as int, and a braced initializer would refuse to narrow a
// non-constant int to the unsigned code.
std::uint32_t curses_key(int key)
{
    return static_cast<std::uint32_t>(key);
}

const std::vector<KeyCase>& key_cases()
{
    // Non-ASCII characters arrive as Unicode and leave as code page 437 bytes: 0xE9 becomes 0x82.
    // F1 to F10 run from 59 to 68, but F11 and F12 jump to 133 and 134. Shifted function keys come
    // as KEY_F(13) to KEY_F(22), giving 84 to 93. The last two rows show that the flag decides,
    // not the number: 'A' as a key code and KEY_UP as a character both give nothing.
    static const std::vector<KeyCase> cases{
        // name               kind       code                       DOS key
        {"Ctrl+J (LF)", character, '\n', byte(10)},
        {"carriage return", character, '\r', byte(13)},
        {"KEY_ENTER", key_code, curses_key(KEY_ENTER), byte(13)},
        {"DEL", character, 127, byte(8)},
        {"Ctrl+H", character, 8, byte(8)},
        {"KEY_BACKSPACE", key_code, curses_key(KEY_BACKSPACE), byte(8)},
        {"ESC", character, 27, byte(27)},
        {"TAB", character, 9, byte(9)},
        {"Ctrl+A", character, 1, byte(1)},
        {"Ctrl+Z", character, 26, byte(26)},
        {"Ctrl+@", character, 0, std::nullopt},
        {"Ctrl+\\", character, 28, std::nullopt},
        {"Ctrl+_", character, 31, std::nullopt},
        {"blank", character, ' ', byte(' ')},
        {"letter", character, 'a', byte('a')},
        {"tilde", character, '~', byte('~')},
        {"e acute", character, 0xE9, byte(0x82)},
        {"double corner", character, 0x2554, byte(201)},
        {"no-break space", character, 0xA0, byte(255)},
        {"smiley glyph", character, 0x263A, std::nullopt},
        {"euro sign", character, 0x20AC, std::nullopt},
        {"C1 control", character, 0x85, std::nullopt},
        {"F1", key_code, curses_key(KEY_F(1)), scan(59)},
        {"F10", key_code, curses_key(KEY_F(10)), scan(68)},
        {"F11", key_code, curses_key(KEY_F(11)), scan(133)},
        {"F12", key_code, curses_key(KEY_F(12)), scan(134)},
        {"Shift+F1", key_code, curses_key(KEY_F(13)), scan(84)},
        {"Shift+F10", key_code, curses_key(KEY_F(22)), scan(93)},
        {"F23", key_code, curses_key(KEY_F(23)), std::nullopt},
        {"Up", key_code, curses_key(KEY_UP), scan(72)},
        {"Down", key_code, curses_key(KEY_DOWN), scan(80)},
        {"Left", key_code, curses_key(KEY_LEFT), scan(75)},
        {"Right", key_code, curses_key(KEY_RIGHT), scan(77)},
        {"Home", key_code, curses_key(KEY_HOME), scan(71)},
        {"End", key_code, curses_key(KEY_END), scan(79)},
        {"PgUp", key_code, curses_key(KEY_PPAGE), scan(73)},
        {"PgDn", key_code, curses_key(KEY_NPAGE), scan(81)},
        {"Insert", key_code, curses_key(KEY_IC), scan(82)},
        {"Delete", key_code, curses_key(KEY_DC), scan(83)},
        {"Shift+Tab", key_code, curses_key(KEY_BTAB), scan(15)},
        {"KEY_RESIZE", key_code, curses_key(KEY_RESIZE), std::nullopt},
        {"KEY_MOUSE", key_code, curses_key(KEY_MOUSE), std::nullopt},
        {"letter code as key", key_code, 'A', std::nullopt},
        {"key code as text", character, curses_key(KEY_UP), std::nullopt},
    };
    return cases;
}

TEST(KeyMap, DecodesEachKindOfKey)
{
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::dos_key_from_curses(c.is_key_code, c.code), c.expected);
    }
}

using host::CursesInput;
using Inputs = std::vector<host::CursesInput>;

// Bytes as a terminal sends them: below 128 a character; from 128 the
// character of the low seven bits with the eighth bit set for Alt.
Inputs sent(std::string_view bytes)
{
    Inputs inputs;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE5 would be negative and pass the test for below
        // 0x80, so it is made unsigned first. 0xE5 then becomes the meta character 0x65, an 'e'.
        const auto b = static_cast<std::uint8_t>(c);
        inputs.push_back(b < 0x80 ? CursesInput{CursesInput::Kind::character, b}
                                  : CursesInput{CursesInput::Kind::meta_character, b & 0x7Fu});
    }
    return inputs;
}

// Joins typed bytes and key codes into one sequence for the table; first is a copy, so neither
// operand changes.
Inputs operator+(Inputs first, const Inputs& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

Inputs key(int curses_key_code)
{
    return {{CursesInput::Kind::key_code, curses_key(curses_key_code)}};
}

// A sequence and the keys it must give in total, without saying which input released which key.
struct SequenceCase {
    const char* name;
    Inputs inputs;
    std::vector<DosKey> keys;  // after the inputs and a pause
};

const std::vector<SequenceCase>& sequence_cases()
{
    // The literals are split after \x1b because a hex escape takes in any hex digits that follow:
    // "\x1be" would be one oversized escape, not ESC and 'e'. Scan codes follow the keyboard rows,
    // so Q to P run from 0x10 to 0x19, and the digit row from 0x78 for 1 to 0x81 for 0. Where ESC
    // and the next input form no Alt key, both come out in order. The eighth bit acts like an ESC
    // in front: 0xDB is '[' with that bit, which gives ESC and '['.
    static const std::vector<SequenceCase> cases{
        // name                 inputs                      DOS keys
        {"lone ESC", sent("\x1b"), {byte(27)}},
        {"Alt+E",
         sent("\x1b"
              "e"),
         {scan(0x12)}},
        {"Alt+Shift+E",
         sent("\x1b"
              "E"),
         {scan(0x12)}},
        {"Alt+S",
         sent("\x1b"
              "s"),
         {scan(0x1F)}},
        {"Alt+Q, first of its row",
         sent("\x1b"
              "q"),
         {scan(0x10)}},
        {"Alt+P, last of its row",
         sent("\x1b"
              "p"),
         {scan(0x19)}},
        {"Alt+A",
         sent("\x1b"
              "a"),
         {scan(0x1E)}},
        {"Alt+L",
         sent("\x1b"
              "l"),
         {scan(0x26)}},
        {"Alt+Z",
         sent("\x1b"
              "z"),
         {scan(0x2C)}},
        {"Alt+M",
         sent("\x1b"
              "m"),
         {scan(0x32)}},
        {"Alt+1",
         sent("\x1b"
              "1"),
         {scan(0x78)}},
        {"Alt+0",
         sent("\x1b"
              "0"),
         {scan(0x81)}},
        {"Alt+-",
         sent("\x1b"
              "-"),
         {scan(0x82)}},
        {"Alt+=",
         sent("\x1b"
              "="),
         {scan(0x83)}},
        {"ESC, then ESC", sent("\x1b\x1b"), {byte(27), byte(27)}},
        {"ESC, then ENTER", sent("\x1b\r"), {byte(27), byte(13)}},
        {"ESC, then a blank", sent("\x1b "), {byte(27), byte(' ')}},
        {"ESC, then [", sent("\x1b["), {byte(27), byte('[')}},
        {"ESC, then Up", sent("\x1b") + key(KEY_UP), {byte(27), scan(72)}},
        {"ESC, then e acute", sent("\x1b") + Inputs{{CursesInput::Kind::character, 0xE9}}, {byte(27), byte(0x82)}},
        {"letter, then Alt+E",
         sent("a\x1b"
              "e"),
         {byte('a'), scan(0x12)}},
        {"Alt+E, then e",
         sent("\x1b"
              "ee"),
         {scan(0x12), byte('e')}},
        {"ESC, then Alt+E",
         sent("\x1b\x1b"
              "e"),
         {byte(27), scan(0x12)}},
        {"Ctrl+J", sent("\n"), {byte(10)}},
        {"eighth bit: Alt+E", sent("\xe5"), {scan(0x12)}},
        {"eighth bit: Alt+1", sent("\xb1"), {scan(0x78)}},
        {"eighth bit: Alt+[", sent("\xdb"), {byte(27), byte('[')}},
        {"eighth bit after ESC", sent("\x1b\xe5"), {byte(27), scan(0x12)}},
        {"eighth bit on ESC", sent("\x9b"), {byte(27), byte(27)}},
    };
    return cases;
}

TEST(KeyDecoder, TellsAltKeysFromALoneEscape)
{
    for (const SequenceCase& c : sequence_cases()) {
        SCOPED_TRACE(c.name);
        // A new decoder for each case, so that an ESC held in one cannot turn the next case's
        // first letter into an Alt key.
        host::KeyDecoder decoder;
        std::vector<DosKey> keys;
        for (const CursesInput& input : c.inputs) {
            // One input may give no key, one or several: a first ESC gives none yet, and Up after
            // it gives both the ESC and the arrow.
            for (DosKey& k : decoder.feed(input)) {
                keys.push_back(std::move(k));
            }
        }
        // The pause stands for the silence after the last input. For a lone ESC it is what brings
        // the key out; after a completed Alt key it has nothing to add.
        if (std::optional<DosKey> held = decoder.pause()) {
            keys.push_back(std::move(*held));
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_FALSE(decoder.holds_escape());
    }
}

// Follows the held state step by step, which the sequence table cannot show because it looks at
// the keys after the pause. The order of the calls matters, as each one starts from the state that
// the last one left.
TEST(KeyDecoder, HoldsAnEscapeUntilTheNextInputOrAPause)
{
    host::KeyDecoder decoder;
    // An empty list here means that the ESC is kept back, not lost; the pause below hands it out.
    EXPECT_EQ(decoder.feed(sent("\x1b")[0]), std::vector<DosKey>{});
    EXPECT_TRUE(decoder.holds_escape());
    EXPECT_EQ(decoder.pause(), byte(27));
    EXPECT_FALSE(decoder.holds_escape());
    EXPECT_EQ(decoder.pause(), std::nullopt) << "a pause without a held ESC is no key";
    // Had the pause left the ESC in place, this 'e' would come out as Alt+E, scan code 0x12.
    EXPECT_EQ(decoder.feed(sent("e")[0]), std::vector<DosKey>{byte('e')}) << "an ESC that a pause ended is no prefix";
}

}  // namespace
