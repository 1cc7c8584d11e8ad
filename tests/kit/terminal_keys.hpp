// Keys as the terminal sends them, through the key decoder of the real
// terminal, for whole runs on the in-memory machine.
#pragma once

#include <optional>
#include <string_view>

#include "host/terminal/key_map.hpp"
#include "machine/memory_terminal.hpp"

namespace test_kit {

// Queues the keys that the decoder makes of `bytes` (each a character, the
// input pausing after the last) on the in-memory terminal.
inline void send_from_terminal(machine::MemoryTerminal& terminal, std::string_view bytes)
{
    host::KeyDecoder decoder;
    for (const char c : bytes) {
        for (machine::DosKey& key : decoder.feed({host::CursesInput::Kind::character, static_cast<unsigned char>(c)})) {
            terminal.press(std::move(key));
        }
    }
    if (std::optional<machine::DosKey> held = decoder.pause()) {
        terminal.press(std::move(*held));
    }
}

}  // namespace test_kit
