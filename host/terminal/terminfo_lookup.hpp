// The terminal's description in the terminfo database, looked up before the
// terminal is taken over, so that one that cannot hold the screen is refused
// before anything is drawn or any mode of the terminal is changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Why a terminal of terminfo type `type` (the TERM of the environment)
// cannot hold the screen: the type is not set, the database does not know
// it, or its description lacks one of the terminal's needs
// (terminal_needs.hpp). Nothing when it can. `fd` is the terminal's
// descriptor, as ncurses wants one; nothing is written to it.
[[nodiscard]] std::optional<std::string> terminfo_refusal(std::string_view type, int fd);

}  // namespace host
