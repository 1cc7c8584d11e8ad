// One of the programs in a real 80x25 terminal, and the steps an operator
// takes at its screens. Each step waits for the screen it leads to and, when
// that does not come, says so with the screen that stood there instead.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/kit/tmux_session.hpp"

namespace test_kit {

// Colours as tmux reports them in the 256-colour palette.
inline constexpr std::string_view black_on_light_grey = "\x1b[38;5;16m\x1b[48;5;248m";
inline constexpr std::string_view blue_foreground = "\x1b[38;5;19m";
inline constexpr std::string_view light_grey_foreground = "\x1b[38;5;248m";
inline constexpr std::string_view black_background = "\x1b[48;5;16m";
inline constexpr std::string_view blinking = "\x1b[5m";

inline constexpr std::string_view label_or_exit_row = "        Press <E> to Exit or <ENTER> to label a disk:";
// What the shell writes once the program has ended, to see its colours.
inline constexpr std::string_view shell_marker = "[shell]";

class ProgramTerminal {
public:
    // Runs `command` (a built program and its wiring, perhaps behind a
    // prefix) in `folder`.
    ProgramTerminal(const std::string& command, const std::filesystem::path& folder);

    [[nodiscard]] test_kit::TmuxSession& session() { return session_; }

    ::testing::AssertionResult wait_for(std::string_view text,
                                        std::chrono::milliseconds time_out = std::chrono::seconds(15));
    // The first screen, the setup's three answers; ends on the last ENTER.
    ::testing::AssertionResult setup(const std::string& owner, const std::string& drive, const std::string& kind);
    // ENTER on the first screen.
    ::testing::AssertionResult skip_setup();
    // The sort choice, up to the label-or-exit prompt.
    ::testing::AssertionResult choose_sort(const std::string& order);
    // ENTER at the label-or-exit prompt, up to the disk-name prompt.
    ::testing::AssertionResult start_label();
    // Types the disk name and waits for the label-or-exit prompt again.
    ::testing::AssertionResult name_disk(const std::string& name,
                                         std::chrono::milliseconds time_out = std::chrono::seconds(15));
    // E at the label-or-exit prompt, through the exit screen to the end.
    ::testing::AssertionResult leave();

    // The error screen, every row and its colours, with `hint` on row 14.
    // `detail` is the host's line on row 16; empty: that row stays blank.
    ::testing::AssertionResult shows_error_screen(std::string_view hint, std::string_view detail = {});
    // A blank screen in light grey on black with only the label-or-exit prompt.
    ::testing::AssertionResult shows_label_or_exit_prompt();
    // After the program ended: no alternate screen, cursor shown, keypad and
    // mouse modes off, echo and line editing on (stty's "echo icanon"), and
    // the shell writing in the terminal's own colours.
    ::testing::AssertionResult terminal_put_back();

    // The screen as text, for messages.
    [[nodiscard]] std::string screen();

private:
    test_kit::TmuxSession session_;
};

}  // namespace test_kit
