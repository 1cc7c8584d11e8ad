/*
 * Checks the bytes that put a terminal back, built from up to five capability strings. They are
 * joined with their delay marks removed, and a null one adds nothing. Without the fourth string,
 * the one that leaves the alternate screen, the result ends in a carriage return and line feed.
 */
#include "host/terminal/restore_sequence.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using host::RestoreCapabilities;

TEST(RestoreSequence, JoinsTheCapabilitiesLeavingOutDelays)
{
    struct Case {
        const char* name;
        // Filled by position: the title string is the fifth member yet comes out ahead of the
        // fourth, as the two title cases show.
        RestoreCapabilities capabilities;
        std::string expected;
    };
    const std::array cases{
        Case{"xterm",
             {"\x1b(B\x1b[m", "\x1b[?12l\x1b[?25h", "\x1b[?1l\x1b>", "\x1b[?1049l\x1b[23;0;0t"},
             "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"},
        Case{"delays", {"\x1b[m$<2>", "$<5*/>\x1b[?25h", nullptr, "\x1b[?47l$<10.5>"}, "\x1b[m\x1b[?25h\x1b[?47l"},
        Case{"dollar signs that are no delays", {"$<x>", "$<5", "$<>", "a$"}, "$<x>$<5$<>a$"},
        Case{"no alternate screen", {"\x1b[0m", nullptr, nullptr, nullptr}, "\x1b[0m\r\n"},
        Case{"nothing at all", {}, "\r\n"},
        Case{"a title to bring back, before xterm's screen brings back its own",
             {"\x1b[m", "\x1b[?25h", nullptr, "\x1b[?1049l\x1b[23;0;0t", "\x1b[23;0t"},
             "\x1b[m\x1b[?25h\x1b[23;0t\x1b[?1049l\x1b[23;0;0t"},
        Case{"a title on a terminal without an alternate screen",
             {nullptr, nullptr, nullptr, nullptr, "\x1b[23;0t"},
             "\x1b[23;0t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::terminal_restore_bytes(c.capabilities), c.expected);
    }
}

}  // namespace
