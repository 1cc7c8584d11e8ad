// The keys of the host terminal, as ncurses reads them, in the PC's key form.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/terminal.hpp"

namespace host {

// One thing that ncurses read from the terminal.
struct CursesInput {
    enum class Kind {
        character,       // a typed character (Unicode)
        key_code,        // a curses key such as KEY_UP (KEY_CODE_YES)
        meta_character,  // a character that came with the eighth bit set for
                         // Alt; `code` is the character without that bit
    };
    Kind kind = Kind::character;
    std::uint32_t code = 0;
};

// Decodes one input on its own. Empty for keys the PC keyboard has no form
// for, characters outside code page 437, and events such as KEY_RESIZE.
// ESC is ESC here; only the decoder below sees the Alt keys.
[[nodiscard]] std::optional<machine::DosKey> dos_key_from_curses(bool is_key_code, std::uint32_t code);

// Turns the inputs of the terminal, one after the other, into DOS keys. A
// terminal sends Alt with a letter, a digit, minus or equals as ESC followed
// by that character (or as the character with its eighth bit set); the PC
// reports those keys as a zero byte and the key's scan code. So an ESC is
// held back until the next input shows what it was: the start of an Alt key,
// or a key of its own. The decoder reads no clock: whoever feeds it says when
// the input paused for the escape delay.
class KeyDecoder {
public:
    // The keys that `input` completes: none while an ESC is held back, two
    // when the input shows that a held ESC was a key of its own.
    [[nodiscard]] std::vector<machine::DosKey> feed(CursesInput input);

    // True while an ESC waits for the input after it.
    [[nodiscard]] bool holds_escape() const { return holds_escape_; }

    // Nothing followed within the escape delay: a held ESC is ESC.
    [[nodiscard]] std::optional<machine::DosKey> pause();

private:
    bool holds_escape_ = false;
};

}  // namespace host
