/*
 * Checks the refusal messages for terminals that the programs cannot use, in two layers. The first
 * test answers capability questions from a set, so it needs no database; the second goes by
 * terminal type through the installed terminfo entries.
 */
#include "host/terminal/terminal_needs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

#include "host/terminal/terminfo_lookup.hpp"

namespace {

TEST(TerminalNeeds, ATerminalWithoutCursorAddressingIsRefusedByName)
{
    const struct {
        std::set<std::string_view> capabilities;
        std::optional<std::string> refusal;
    } cases[] = {
        {{"cup", "clear", "el"}, std::nullopt},
        {{"cup"}, std::nullopt},
        {{"clear", "el", "cud1"}, "terminal 'dumb' cannot place the cursor (no cup capability)"},
        {{}, "terminal 'dumb' cannot place the cursor (no cup capability)"},
    };
    for (const auto& c : cases) {
        // Stands in for the terminfo query. A set with cup alone passes, so a missing clear or el
        // is no ground for refusal.
        const auto has = [&](std::string_view name) { return c.capabilities.contains(name); };
        EXPECT_EQ(host::missing_terminal_need("dumb", has), c.refusal) << c.capabilities.size();
    }
}

// Against the terminfo database that the system holds (ncurses-base).
TEST(TerminfoLookup, RefusesUnsetUnknownAndDumbTerminalsAndTakesTheUsualOnes)
{
    const struct {
        std::string type;
        std::optional<std::string> refusal;
    } cases[] = {
        {"xterm-256color", std::nullopt},
        {"vt100", std::nullopt},
        {"linux", std::nullopt},
        {"screen", std::nullopt},
        {"dumb", "terminal 'dumb' cannot place the cursor (no cup capability)"},
        {"no-such-terminal", "terminal 'no-such-terminal' is not in the terminfo database"},
        {"", "the terminal type is not set (TERM)"},
    };
    for (const auto& c : cases) {
        // The dumb entry exists but lacks cup, so it gets a different message from a type that is
        // not found.
        EXPECT_EQ(host::terminfo_refusal(c.type, STDOUT_FILENO), c.refusal) << c.type;
    }
}

}  // namespace
