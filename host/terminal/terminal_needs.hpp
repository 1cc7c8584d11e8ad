// What the program needs of a terminal, as its terminfo description tells:
// the capabilities without which the 80x25 screen cannot be drawn, one
// table, and the refusal of a terminal that lacks one. Pure; the lookup in
// the terminfo database is the caller's.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct TerminalNeed {
    std::string_view capability;  // its terminfo name
    std::string_view use;         // what a terminal without it cannot do
};

inline constexpr std::array terminal_needs{
    TerminalNeed{"cup", "place the cursor"},
};

// Why a terminal of `type` cannot hold the screen, "terminal 'dumb' cannot
// place the cursor (no cup capability)", or nothing when it has every need.
// `has` tells whether its description holds a string capability.
[[nodiscard]] std::optional<std::string> missing_terminal_need(std::string_view type,
                                                               const std::function<bool(std::string_view)>& has);

}  // namespace host
