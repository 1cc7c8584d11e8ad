/*
 * Turns a command set into its lower-case name and back; the match is exact, so "Epson" gives
 * nothing.
 */
#include "viewer/stream/command_set.hpp"

namespace viewer {

std::optional<CommandSet> command_set_named(std::string_view name)
{
    if (name == "epson") {
        return CommandSet::epson;
    }
    if (name == "ibm") {
        return CommandSet::ibm;
    }
    return std::nullopt;
}

std::string_view command_set_name(CommandSet set)
{
    return set == CommandSet::ibm ? "ibm" : "epson";
}

}  // namespace viewer
