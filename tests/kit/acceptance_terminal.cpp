/*
 * Plays the operator of a full-screen program in a tmux session and checks what the terminal
 * shows. The steps build on each other: setup or its skipping, the sort order, then labelling and
 * naming for each disk, and leaving. They wait for prompts and return assertion results, so a
 * missing text is reported together with the screen. The shell line around the program prints a
 * marker after it ends, which the final check reads to see the state left behind.
 */
#include "tests/kit/acceptance_terminal.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "tests/kit/shell_quote.hpp"

namespace test_kit {
namespace {

// The status is saved first because printf would replace it, and the subshell at the end sets it
// again. The line break before the marker puts it on a row of its own.
std::string after_the_program(const std::string& command)
{
    // The program's status is handed on; the marker shows the colours and
    // modes the program left behind.
    return command + "; status=$?; printf '\\n%s' '" + std::string(shell_marker) + "'; (exit $status)";
}

// The text starts one column after the blanks: 32 blanks put it in column 33.
std::string padded(std::size_t blanks, std::string_view text)
{
    return std::string(blanks, ' ') + std::string(text);
}

// The tty modes that a shell's user types in, as `stty -a` names them.
constexpr std::array line_modes{"echo", "icanon", "isig", "icrnl", "onlcr"};

// Splits into whole words because stty shows a mode that is off with a dash: "-echo" is another
// word than "echo", while a plain search would find one inside the other. Semicolons become blanks
// so that they do not stick to words.
std::set<std::string> stty_words(const std::string& stty_output)
{
    std::string text = stty_output;
    std::replace(text.begin(), text.end(), ';', ' ');
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;) {
        words.insert(word);
    }
    return words;
}

}  // namespace

namespace {

// A status left by an earlier run in the same folder must not be taken for
// this one's.
std::string without_old_status(const std::string& command, const std::filesystem::path& folder)
{
    // With the error code, a folder without such a file does not throw. The command comes back
    // unchanged so that this can run inside the constructor's initialiser, before the session
    // starts.
    std::error_code ignored;
    std::filesystem::remove(folder / ".exit-status", ignored);
    return command;
}

}  // namespace

ProgramTerminal::ProgramTerminal(const std::string& command, const std::filesystem::path& folder)
    : session_(after_the_program(without_old_status(command, folder)), folder)
{
}

std::string ProgramTerminal::screen()
{
    std::string text;
    int number = 1;
    for (const auto& row : session_.rows()) {
        // Rows count from 1 and are padded to two places, as in " 9|" and "10|".
        text += (number < 10 ? " " : "") + std::to_string(number) + "|" + row + "\n";
        ++number;
    }
    return text;
}

::testing::AssertionResult ProgramTerminal::wait_for(std::string_view text, std::chrono::milliseconds time_out)
{
    if (session_.wait_for(std::string(text), time_out)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" did not come; the screen:\n" << screen();
}

::testing::AssertionResult ProgramTerminal::setup(const std::string& owner, const std::string& drive,
                                                  const std::string& kind)
{
    // Each answer waits for its own prompt, so it cannot go to the question before. The first
    // prompt that fails to come ends the routine.
    if (auto shown = wait_for("Press <S> Key for Setup Routine"); !shown) {
        return shown;
    }
    session_.keys("S");
    if (auto shown = wait_for("ENTER YOUR NAME:"); !shown) {
        return shown;
    }
    session_.text(owner);
    session_.keys("Enter");
    if (auto shown = wait_for("WHICH DRIVE WILL YOU USE"); !shown) {
        return shown;
    }
    session_.text(drive);
    session_.keys("Enter");
    if (auto shown = wait_for("<I>BM PRINTER"); !shown) {
        return shown;
    }
    session_.text(kind);
    session_.keys("Enter");
    // Nothing is awaited after the last answer; the next step waits for its own prompt.
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTerminal::skip_setup()
{
    if (auto shown = wait_for("Press <S> Key for Setup Routine"); !shown) {
        return shown;
    }
    session_.keys("Enter");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTerminal::choose_sort(const std::string& order)
{
    if (auto shown = wait_for("Or Don't sort <D>:"); !shown) {
        return shown;
    }
    session_.text(order);
    session_.keys("Enter");
    // Ends at the label prompt, where `start_label` and `leave` begin without a wait of their own.
    return wait_for("label a disk:");
}

::testing::AssertionResult ProgramTerminal::start_label()
{
    session_.keys("Enter");
    return wait_for("ENTER A NAME FOR THIS DISK:");
}

::testing::AssertionResult ProgramTerminal::name_disk(const std::string& name, std::chrono::milliseconds time_out)
{
    session_.text(name);
    session_.keys("Enter");
    // Back at the same prompt, ready for another disk or for leaving. The caller sets the time-out
    // for this wait.
    return wait_for("label a disk:", time_out);
}

::testing::AssertionResult ProgramTerminal::leave()
{
    session_.keys("E");
    if (auto shown = wait_for("THANKS FOR USING THIS PROGRAM."); !shown) {
        return shown;
    }
    // The exit is awaited before the terminal is examined, since the program may change modes
    // until it ends.
    const int status = session_.wait_for_exit();
    if (status != 0) {
        return ::testing::AssertionFailure() << "the program ended with status " << status;
    }
    return terminal_put_back();
}

::testing::AssertionResult ProgramTerminal::shows_error_screen(std::string_view hint, std::string_view detail)
{
    // Reads the screen as it is now, so the caller must have waited for the error to appear.
    const auto rows = session_.rows();
    // An empty hint or detail has to be "" and not 29 blanks, because an empty row is compared
    // with "".
    const std::array<std::string, 4> expected{padded(32, "ERROR CONDITION"), hint.empty() ? "" : padded(29, hint),
                                              detail.empty() ? "" : padded(29, detail),
                                              padded(26, "Press Space Bar to Continue")};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The index counts from 0, so 5, 13, 15 and 22 are rows 6, 14, 16 and 23. The other rows
        // must be empty, which catches remains of an earlier screen.
        const std::string wanted = i == 5    ? expected[0]
                                   : i == 13 ? expected[1]
                                   : i == 15 ? expected[2]
                                   : i == 22 ? expected[3]
                                             : "";
        if (rows[i] != wanted) {
            return ::testing::AssertionFailure() << "row " << i + 1 << " of the error screen is \"" << rows[i]
                                                 << "\", not \"" << wanted << "\"; the screen:\n"
                                                 << screen();
        }
    }
    const struct {
        int row;
        std::string colours;
    } coloured[] = {
        {6, std::string(black_on_light_grey) + "ERROR CONDITION"},
        {14, std::string(blue_foreground) + std::string(hint)},
        {23, std::string(blinking) + std::string(black_on_light_grey) + "Press Space Bar to Continue"},
    };
    for (const auto& c : coloured) {
        // Without a hint there is no text whose colour could be checked.
        if (hint.empty() && c.row == 14) {
            continue;
        }
        const std::string shown = session_.row_with_colours(c.row);
        // A search is enough, as the row also holds the blanks before the text. The colour
        // sequence must stand directly before the text.
        if (shown.find(c.colours) == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "row " << c.row << " is not in its colours: " << ::testing::PrintToString(shown);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTerminal::shows_label_or_exit_prompt()
{
    const auto rows = session_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only row 15 may hold text.
        const std::string wanted = i == 14 ? std::string(label_or_exit_row) : "";
        if (rows[i] != wanted) {
            return ::testing::AssertionFailure()
                   << "row " << i + 1 << " is \"" << rows[i] << "\", not \"" << wanted << "\"; the screen:\n"
                   << screen();
        }
    }
    const std::string shown = session_.row_with_colours(15);
    // The first two searches ask for the wanted colours, and the last two rule out background 248
    // of the 256-colour palette and blinking, which could stand in the same row.
    const bool grey_on_black = shown.find(std::string(black_background)) != std::string::npos &&
                               shown.find(std::string(light_grey_foreground) + "Press <E>") != std::string::npos &&
                               shown.find("48;5;248") == std::string::npos &&
                               shown.find(std::string(blinking)) == std::string::npos;
    if (!grey_on_black) {
        return ::testing::AssertionFailure()
               << "the prompt is not light grey on black: " << ::testing::PrintToString(shown);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTerminal::terminal_put_back()
{
    const struct {
        const char* format;
        const char* value;
    } modes[] = {
        {"#{alternate_on}", "0"},       {"#{cursor_flag}", "1"},    {"#{keypad_flag}", "0"},
        {"#{keypad_cursor_flag}", "0"}, {"#{mouse_any_flag}", "0"}, {"#{mouse_button_flag}", "0"},
        {"#{mouse_all_flag}", "0"},     {"#{mouse_sgr_flag}", "0"}, {"#{insert_flag}", "0"},
        {"#{origin_flag}", "0"},
    };
    for (const auto& mode : modes) {
        const std::string value = session_.pane_value(mode.format);
        if (value != mode.value) {
            return ::testing::AssertionFailure() << mode.format << " is " << value << " after the program";
        }
    }
    // The modes are read from the pane's own tty, as the tests may run on another one or on none.
    const std::string stty = shell_output("stty -a -F " + shell_quoted(session_.pane_value("#{pane_tty}")));
    const auto words = stty_words(stty);
    for (const std::string mode : line_modes) {
        if (!words.contains(mode)) {
            return ::testing::AssertionFailure() << "the terminal is left without " << mode << ":\n" << stty;
        }
    }
    // The marker is printed after the program ends and may not be on the screen yet.
    if (auto shown = wait_for(shell_marker); !shown) {
        return shown;
    }
    const auto rows = session_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].find(shell_marker) == std::string::npos) {
            continue;
        }
        // `row_with_colours` counts rows from 1. The marker is printed without colours, so an
        // escape in its row comes from attributes that are still on.
        const std::string shown = session_.row_with_colours(static_cast<int>(i) + 1);
        if (shown.find('\x1b') != std::string::npos) {
            return ::testing::AssertionFailure()
                   << "the shell writes in colours the program left: " << ::testing::PrintToString(shown);
        }
        return ::testing::AssertionSuccess();
    }
    // Reached when the marker came during the wait but is not in the rows read afterwards.
    return ::testing::AssertionFailure() << "the shell's marker went away";
}

}  // namespace test_kit
