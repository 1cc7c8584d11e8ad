/*
 * Checks which terminals count as having a window title and which bytes set, save and restore it.
 * The decision rests on three facts: the type's name, a flag and a string that may open a title.
 */
#include "host/terminal/window_title.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::TerminalFacts;

TEST(WindowTitle, KeptByTerminalsThatSayOrAreKnownTo)
{
    struct Case {
        TerminalFacts facts;
        bool has_title;
    };
    // The flag or a title-opening string is enough by itself; with neither, the name decides. The
    // lone "F" literal is split off because a hex escape would swallow it as another digit.
    const Case cases[] = {
        {{"xterm-256color", true, ""}, true},
        {{"xterm", true, ""}, true},
        {{"my-own-xterm-clone", true, ""}, true},  // the XT flag says so
        {{"tmux-256color", false, "\x1b]0;"}, true},
        {{"rxvt-unicode-256color", false, "\x1b]2;"}, true},
        {{"screen", false, ""}, true},
        {{"screen.xterm-256color", false, ""}, true},
        {{"screen-256color", false, ""}, true},
        {{"tmux", false, ""}, true},
        {{"gnome-256color", false, ""}, true},
        {{"vte-256color", false, ""}, true},
        {{"konsole", false, ""}, true},
        {{"putty-256color", false, ""}, true},
        {{"alacritty", false, ""}, true},
        {{"xterm-kitty", false, ""}, true},
        {{"foot", false, ""}, true},
        {{"st-256color", false, ""}, true},
        {{"linux", false, ""}, false},
        {{"vt100", false, ""}, false},
        {{"dumb", false, ""}, false},
        {{"", false, ""}, false},
        {{"stv52", false, ""}, false},  // not of the st family
        {{"wy50-status", false,
          "\x1b"
          "F"},
         false},  // a status line that is no title
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::has_window_title(c.facts), c.has_title) << c.facts.type;
    }
}

TEST(WindowTitle, TitleBytesAreAnOperatingSystemCommandWithoutControlBytes)
{
    EXPECT_EQ(host::title_bytes("tagscr21: disk07.imd, 7 of 48"), "\x1b]2;tagscr21: disk07.imd, 7 of 48\a");
    // ESC, BEL, DEL and TAB each become one question mark, so the only BEL left is the one that
    // ends the title.
    EXPECT_EQ(host::title_bytes("a\x1b]0;b\ac\x7f\td"), "\x1b]2;a?]0;b?c??d\a") << "a file name cannot end it early";
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole.
    EXPECT_EQ(host::title_bytes("d\xc3\xa9j\xc3\xa0.imd"), "\x1b]2;d\xc3\xa9j\xc3\xa0.imd\a");
    EXPECT_EQ(host::save_title_bytes, "\x1b[22;0t");
    EXPECT_EQ(host::restore_title_bytes, "\x1b[23;0t");
}

}  // namespace
