// The two command sets a label printer may follow. Most commands mean the
// same under both; line spacing, near-letter quality and a few parameter
// forms differ.
#pragma once

#include <optional>
#include <string_view>

namespace viewer {

enum class CommandSet { epson, ibm };

// "epson" or "ibm".
[[nodiscard]] std::optional<CommandSet> command_set_named(std::string_view name);
[[nodiscard]] std::string_view command_set_name(CommandSet set);

}  // namespace viewer
