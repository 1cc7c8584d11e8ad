// Which command set a stream was written for, told from the commands the
// two label printers are sent differently: the IBM set gets ESC S with the
// digit 0 and starts the list spacing with ESC 2 right after ESC A; the
// Epson set gets ESC S with the value 0 and never ESC 2 after ESC A.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "viewer/stream/command_reader.hpp"
#include "viewer/stream/command_set.hpp"

namespace viewer {

// Watches a stream as it comes for the first telling command.
class CommandSetGuess {
public:
    // The set the first telling command points to, from the byte that
    // completes it on; nothing before.
    std::optional<CommandSet> feed(std::span<const std::uint8_t> bytes);

private:
    CommandReader reader_{CommandSet::epson};
    Command before_;
    std::optional<CommandSet> told_;
};

// The set the first telling command points to; Epson when none does.
[[nodiscard]] CommandSet guess_command_set(std::span<const std::uint8_t> stream);

}  // namespace viewer
