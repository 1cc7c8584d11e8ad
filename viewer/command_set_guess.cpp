/*
 * Replays a printer stream through a reader set to Epson and stops at the first escape command
 * that tells the two sets apart, judging each command together with the one before it. A stream
 * without such a command, an empty one included, counts as Epson.
 */
#include "viewer/command_set_guess.hpp"

#include <optional>

#include "viewer/command_reader.hpp"

namespace viewer {
namespace {

std::optional<CommandSet> told_by(const Command& command, const Command& before)
{
    if (command.kind != Command::Kind::escape) {
        return std::nullopt;
    }
    // The digit '0' (0x30) as first parameter speaks for IBM, the binary zero below for Epson;
    // other values decide nothing.
    if (command.code == 'S' && command.first_parameter() == std::uint8_t{'0'}) {
        return CommandSet::ibm;
    }
    if (command.code == 'S' && command.first_parameter() == std::uint8_t{0}) {
        return CommandSet::epson;
    }
    if (command.code == '2' && before.kind == Command::Kind::escape && before.code == 'A') {
        return CommandSet::ibm;
    }
    return std::nullopt;
}

}  // namespace

CommandSet guess_command_set(std::span<const std::uint8_t> stream)
{
    CommandReader reader(CommandSet::epson);
    Command before;
    for (const auto byte : stream) {
        const auto command = reader.take(byte);
        if (!command) {
            continue;
        }
        if (const auto set = told_by(*command, before)) {
            return *set;
        }
        before = *command;
    }
    return CommandSet::epson;
}

}  // namespace viewer
