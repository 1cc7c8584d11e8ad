// The keys of the host terminal, as ncurses reads them, in the PC's key form.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/terminal.hpp"

namespace machine {

// Decodes one result of wget_wch: `is_key_code` when it returned
// KEY_CODE_YES (then `code` is a curses key such as KEY_UP), otherwise
// `code` is a typed character. Empty for keys the PC keyboard has no form
// for, characters outside code page 437, and events such as KEY_RESIZE.
[[nodiscard]] std::optional<DosKey> dos_key_from_curses(bool is_key_code, std::uint32_t code);

}  // namespace machine
