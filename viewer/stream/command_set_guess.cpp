/*
 * Runs the bytes through a CommandReader and looks at each finished command, with the one before
 * it, until one tells the set. Reader and last command are kept between calls, so the stream may
 * be cut anywhere, and an answer once found stays.
 */
#include "viewer/stream/command_set_guess.hpp"

namespace viewer {
namespace {

std::optional<CommandSet> told_by(const Command& command, const Command& before)
{
    if (command.kind != Command::Kind::escape) {
        return std::nullopt;
    }
    if (command.code == 'S' && command.first_parameter() == std::uint8_t{'0'}) {
        return CommandSet::ibm;
    }
    if (command.code == 'S' && command.first_parameter() == std::uint8_t{0}) {
        return CommandSet::epson;
    }
    // ESC 2 tells only directly after ESC A: a character between them takes the place of `before`.
    if (command.code == '2' && before.kind == Command::Kind::escape && before.code == 'A') {
        return CommandSet::ibm;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CommandSet> CommandSetGuess::feed(std::span<const std::uint8_t> bytes)
{
    for (auto byte = bytes.begin(); byte != bytes.end() && !told_; ++byte) {
        const auto command = reader_.take(*byte);
        if (!command) {
            continue;
        }
        told_ = told_by(*command, before_);
        before_ = *command;
    }
    return told_;
}

CommandSet guess_command_set(std::span<const std::uint8_t> stream)
{
    CommandSetGuess guess;
    return guess.feed(stream).value_or(CommandSet::epson);
}

}  // namespace viewer
