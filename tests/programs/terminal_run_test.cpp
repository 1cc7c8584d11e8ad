// The built programs in a real 80x25 terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "programs/command_line.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

using test_kit::file_bytes;
using test_kit::TmuxSession;

// Every TEST_P on this fixture runs once for each program named in the INSTANTIATE line further
// down, with GetParam() giving the name. The folder is new for each test and starts empty, so a
// program started in it finds no DSET until its own setup writes one.
class RealTerminal : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }
    std::string program() const { return test_kit::built_program(GetParam()).string(); }
    test_kit::TempFolder folder;
};

// Walks the whole way from the banner to the exit. Each key is sent only after the text of its own
// prompt has appeared, because a key sent earlier could fall to the screen before.
TEST_P(RealTerminal, BannerSetupSortChoiceAndExit)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key for Setup Routine"));
    auto rows = session.rows();
    // rows() counts from 0, so index 4 is the fifth line of the screen, and blanks at the end of a
    // line are not part of the row.
    EXPECT_EQ(rows[4], "                  ╔════════════════════════════════════════╗");
    // The length is in bytes, not columns: 18 blanks, 3 bytes for the UTF-8 frame character, 12
    // blanks and the 15 letters of the title make 48. What follows the title on the row is left
    // out of the comparison.
    EXPECT_EQ(rows[6].substr(0, 48), "                  ║            DISK TAGSCRIBER");
    EXPECT_NE(rows[7].find(GetParam() == "tagscr21" ? "2.01" : "2.SL"), std::string::npos);
    EXPECT_EQ(rows[14], "                  ╚════════════════════════════════════════╝");
    EXPECT_EQ(rows[19], "                           Press <ENTER> to continue");

    session.keys("S");
    ASSERT_TRUE(session.wait_for("SETUP ROUTINE"));
    rows = session.rows();
    EXPECT_EQ(rows[3], "                       ╔═════════════════════════╗");
    EXPECT_EQ(rows[8], "                [Be sure TAGSCRn.EXE is on default Drive]");
    session.text("SALES DEPT");
    session.keys("Enter");
    ASSERT_TRUE(session.wait_for("WHICH DRIVE"));
    session.keys("a Enter");
    ASSERT_TRUE(session.wait_for("<I>BM PRINTER"));
    session.keys("E Enter");
    ASSERT_TRUE(session.wait_for("FOR THIS RUN OF DISK TAGSCRIBER"));
    // The file must already be there when the sort question shows, with the three answers quoted,
    // separated by commas and ended by CR LF.
    EXPECT_EQ(file_bytes(folder.path() / "DSET"), "\"SALES DEPT\",\"a\",\"E\"\r\n");

    session.keys("N Enter");
    ASSERT_TRUE(session.wait_for("Press <E> to Exit or <ENTER> to label a disk:"));
    EXPECT_EQ(session.rows()[14], "        Press <E> to Exit or <ENTER> to label a disk:");
    session.keys("e");
    ASSERT_TRUE(session.wait_for("THANKS FOR USING THIS PROGRAM."));
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The folder has no DSET and setup is passed over, so the first attempt to label a disk must fail;
// that is how the error screen is reached without a broken disk.
TEST_P(RealTerminal, ErrorScreenInItsColoursThenBackToThePrompt)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key"));
    session.keys("Enter");
    ASSERT_TRUE(session.wait_for("Or Don't sort"));
    session.keys("D Enter");
    ASSERT_TRUE(session.wait_for("label a disk:"));
    session.keys("Enter");  // no DSET yet
    ASSERT_TRUE(session.wait_for("ERROR CONDITION"));
    const auto rows = session.rows();
    EXPECT_EQ(rows[5], "                                ERROR CONDITION");
    EXPECT_EQ(rows[13], "                             File not found. [dset or dir]");
    EXPECT_EQ(rows[22], "                          Press Space Bar to Continue");
    // In the 256-colour palette: black 16 on light grey 248, blue 19,
    // and the space-bar message blinking.
    EXPECT_NE(session.row_with_colours(6).find("\x1b[38;5;16m\x1b[48;5;248mERROR CONDITION"), std::string::npos);
    // row_with_colours counts from 1 where rows() counts from 0, so 14 here is the line checked
    // above as rows[13]. In the escape sequences 38;5;n sets the foreground, 48;5;n the
    // background, and 5 alone turns blinking on.
    EXPECT_NE(session.row_with_colours(14).find("\x1b[38;5;19mFile not found."), std::string::npos);
    EXPECT_NE(session.row_with_colours(23).find("\x1b[5m\x1b[38;5;16m\x1b[48;5;248mPress Space Bar"),
              std::string::npos);
    session.keys("Space");
    ASSERT_TRUE(session.wait_for("label a disk:"));
    // The line that held the ERROR CONDITION heading must be blank again, which shows that the
    // error screen was cleared and not just written over.
    EXPECT_EQ(session.rows()[5], "");
    session.keys("E");
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The expected statuses follow the shell's rule of 128 plus the signal number: TERM is 15 and
// gives 143, INT is 2 and gives 130, HUP is 1 and gives 129. The signal arrives while a name is
// being typed in setup, so no answers may have been saved by then.
TEST_P(RealTerminal, SignalsPutTheTerminalBack)
{
    for (const auto& [signal_name, status] : {std::pair{"TERM", 143}, std::pair{"INT", 130}, std::pair{"HUP", 129}}) {
        TmuxSession session(program(), folder.path());
        ASSERT_TRUE(session.wait_for("Press <S> Key"));
        session.keys("S");
        ASSERT_TRUE(session.wait_for("ENTER YOUR NAME:"));
        // The alternate screen must be seen switched on first; otherwise the 0 expected after the
        // signal would prove nothing.
        ASSERT_EQ(session.pane_value("#{alternate_on}"), "1");
        const int pid = session.program_pid();
        ASSERT_GT(pid, 0);
        test_kit::shell_output("kill -" + std::string(signal_name) + " " + std::to_string(pid));
        EXPECT_EQ(session.wait_for_exit(), status) << signal_name;
        EXPECT_EQ(session.pane_value("#{alternate_on}"), "0") << signal_name;
        // A value of 1 means that the cursor is visible, so a program that hid it must have shown
        // it again on its way out.
        EXPECT_EQ(session.pane_value("#{cursor_flag}"), "1") << signal_name;
        // The three sessions share one folder, so the status file is removed for the next
        // wait_for_exit not to find the one from the signal before.
        std::filesystem::remove(folder.path() / ".exit-status");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "DSET"));
}

// Waits for the bell of the terminal, which tmux notes for the window.
bool bell_rang(TmuxSession& session)
{
    // The steady clock keeps the five-second limit right even if the system time is changed
    // meanwhile. The flag is looked at before the limit in each round, so a bell that has already
    // rung is found at the first look.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session.pane_value("#{window_bell_flag}") != "1") {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ctrl-J sends LF while the ENTER key sends CR, so the program has to tell the two apart: the
// first must only beep, the second must go on.
TEST_P(RealTerminal, CtrlJOnTheFirstScreenBeepsAndChangesNothing)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key for Setup Routine"));
    const auto before = session.rows();
    // The flag has to be 0 beforehand, so that the 1 found later can only come from the bell for
    // this key.
    ASSERT_EQ(session.pane_value("#{window_bell_flag}"), "0");
    session.keys("C-j");
    EXPECT_TRUE(bell_rang(session));
    EXPECT_EQ(session.rows(), before);
    session.keys("Enter");
    EXPECT_TRUE(session.wait_for("Or Don't sort <D>:")) << "ENTER goes on";
}

// A terminal sends Alt-E as ESC followed by e, and a plain e at this prompt ends the program. If
// the ESC were dropped and the e taken by itself, the run would be over, which the check for a
// living process would show.
TEST_P(RealTerminal, AltEAtTheLabelOrExitPromptBeepsAndChangesNothing)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key"));
    session.keys("Enter");
    ASSERT_TRUE(session.wait_for("Or Don't sort"));
    session.keys("D Enter");
    ASSERT_TRUE(session.wait_for("label a disk:"));
    const auto before = session.rows();
    ASSERT_EQ(session.pane_value("#{window_bell_flag}"), "0");
    session.keys("M-e");
    EXPECT_TRUE(bell_rang(session));
    EXPECT_EQ(session.rows(), before);
    EXPECT_GT(session.program_pid(), 0) << "the program has left";
    // The same letter without Alt must still work afterwards, so nothing of the refused key may be
    // left waiting in the input.
    session.keys("e");
    ASSERT_TRUE(session.wait_for("THANKS FOR USING THIS PROGRAM."));
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The prompt sleeps in the input wait; a resize wakes it, however small the
// terminal becomes on the way, and the screen comes back whole.
TEST_P(RealTerminal, ResizesWakeAnIdlePrompt)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key"));
    session.keys("Enter");
    ASSERT_TRUE(session.wait_for("Or Don't sort <D>:"));
    const auto before = session.rows();
    // Both sizes on the way are below 80x25, and each must be answered by a message with the new
    // numbers. Since no key is pressed in between, only the resize itself can have woken the
    // program.
    session.resize(60, 20);
    EXPECT_TRUE(session.wait_for("has 60x20).", std::chrono::seconds(5)));
    session.resize(70, 22);
    EXPECT_TRUE(session.wait_for("has 70x22).", std::chrono::seconds(5)));
    session.resize(80, 25);
    ASSERT_TRUE(session.wait_for("Or Don't sort <D>:", std::chrono::seconds(5)));
    EXPECT_EQ(session.rows(), before);
    // An answer given now shows that the question is still being asked, not merely drawn again.
    session.keys("D Enter");
    EXPECT_TRUE(session.wait_for("label a disk:"));
}

// ENTER typed while the request to enlarge the terminal stands is not seen
// by the first screen; once the screen is back, its own keys count.
TEST_P(RealTerminal, KeysTypedWhileTheTerminalIsTooSmallAreDropped)
{
    TmuxSession session(program(), folder.path());
    ASSERT_TRUE(session.wait_for("Press <S> Key for Setup Routine"));
    const auto banner = session.rows();
    session.resize(70, 20);
    ASSERT_TRUE(session.wait_for("has 70x20).", std::chrono::seconds(5)));
    session.keys("Enter");
    // The ENTER is in the terminal before this resize, so it has been read
    // by the time the request shows the new size.
    session.resize(72, 21);
    // The message with the new size is the sign that the program has been through its input since
    // the ENTER; enlarging the terminal before it shows would leave open which screen got the key.
    ASSERT_TRUE(session.wait_for("has 72x21).", std::chrono::seconds(5)));
    session.resize(80, 25);
    ASSERT_TRUE(session.wait_for("Press <S> Key for Setup Routine", std::chrono::seconds(5)));
    EXPECT_EQ(session.rows(), banner);
    // S brings up setup only from the first screen. Had the ENTER been kept and handed to that
    // screen, the program would have moved on to the sort question and this wait would fail.
    session.keys("S");
    EXPECT_TRUE(session.wait_for("SETUP ROUTINE")) << "the first screen took the ENTER:\n" << session.rows()[4];
}

// A terminal that cannot place the cursor, or that terminfo does not know,
// is refused before anything is drawn: the refusal is all the terminal
// shows, and the status is 1.
TEST_P(RealTerminal, ATerminalThatCannotPlaceTheCursorIsRefused)
{
    // One type is known but lacks the cup capability, the other is missing from the database; the
    // two get different messages but the same status.
    const struct {
        std::string type;
        std::string refusal;
    } cases[] = {
        {"dumb", ": terminal 'dumb' cannot place the cursor (no cup capability)"},
        {"no-such-terminal", ": terminal 'no-such-terminal' is not in the terminfo database"},
    };
    for (const auto& c : cases) {
        // The assignment in front of the command sets TERM for this program alone, over the value
        // the terminal session gives it.
        TmuxSession session("TERM=" + c.type + " " + program(), folder.path());
        EXPECT_EQ(session.wait_for_exit(), 1) << c.type;
        const auto rows = session.rows();
        EXPECT_EQ(rows[0], GetParam() + c.refusal);
        EXPECT_EQ(rows[1], "") << c.type << ": " << rows[1];
        EXPECT_EQ(session.pane_value("#{alternate_on}"), "0") << c.type;
        std::filesystem::remove(folder.path() / ".exit-status");
    }
}

// Gives each test one instance per program, so whatever is expected in a TEST_P has to hold for
// both or depend on GetParam().
INSTANTIATE_TEST_SUITE_P(Programs, RealTerminal, ::testing::Values("tagscr21", "tagscrsl"), test_kit::ParamName());

TEST(CommandLine, BadOptionsLeaveTheTerminalAloneAndExitWithTwo)
{
    const auto program = test_kit::built_program("tagscr21").string();
    // Each message ends with the status that echo prints on a line of its own, so "\n2\n" is the
    // end of the message followed by exit status 2. After a bare -- the word foo is an argument
    // and no longer a possible option, and it is refused like any other.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--bogus", "tagscr21: unknown option '--bogus' (try --help)\n2\n"},
        {"--printer", "tagscr21: option '--printer' needs a value\n2\n"},
        {"extra", "tagscr21: unexpected argument 'extra' (try --help)\n2\n"},
        {"-- foo", "tagscr21: unexpected argument 'foo' (try --help)\n2\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test_kit::shell_output(program + " " + c.arguments + " 2>&1 </dev/null; echo $?"), c.message);
    }
    // Error output is not folded in here, so the usage text has to come on the standard output to
    // match, followed by status 0.
    EXPECT_EQ(test_kit::shell_output(program + " --help; echo $?"), programs::usage_text("tagscr21") + "0\n");
    // One line with one version, as GNU programs give it; --vers is --version.
    for (const std::string name : {"tagscr21", "tagscrsl"}) {
        const auto each = test_kit::built_program(name).string();
        for (const char* form : {" --version", " --vers"}) {
            // TAGSCR_VERSION is joined to the literals on either side at compile time, so the
            // build must define it as a quoted string.
            EXPECT_EQ(test_kit::shell_output(each + form), name + " (Disk Tagscriber) " TAGSCR_VERSION "\n") << form;
        }
    }
}

// The drawing helper is started by the label programs, but a person who
// starts it by hand is told what it refused, on one line, as the others do.
TEST(CommandLine, TheDrawingHelperSaysWhatItRefusesAndExitsWithTwo)
{
    test_kit::TempFolder folder;
    const auto helper = test_kit::built_program("tagscr-draw").string();
    // These are all refused from the arguments alone, with nothing on the standard input. The
    // helper takes its stream only from there, so a file name such as in.prn is turned down with
    // advice to write - instead.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--bogus", "tagscr-draw: unknown option '--bogus' (try --help)\n2\n"},
        {"--print", "tagscr-draw: option '--print' needs a value\n2\n"},
        {"in.prn -o x.pdf",
         "tagscr-draw: the printer stream comes on the standard input: give - as the input (try --help)\n2\n"},
        {"--sheets - -o x.pdf", "tagscr-draw: --sheets wants --stock NAME, or --print QUEUE\n2\n"},
        {"--print cups:Q -", "tagscr-draw: --print goes with --sheets\n2\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test_kit::shell_output("cd " + folder.path().string() + " && " + helper + " " + c.arguments +
                                         " 2>&1 </dev/null; echo $?"),
                  c.message)
            << c.arguments;
    }
    // Here the arguments are in order, so the helper gets as far as reading its input, and it is
    // the unknown frame Q that it refuses, again with status 2.
    EXPECT_EQ(test_kit::shell_output("cd " + folder.path().string() + " && printf 'Q\\n' | " + helper +
                                     " - -o x.pdf 2>&1; echo $?"),
              "tagscr-draw: a frame of the drawing protocol it does not know\n2\n");
}

TEST(CommandLine, WithoutATerminalTheProgramSaysSo)
{
    const auto program = test_kit::built_program("tagscrsl").string();
    const auto output = test_kit::shell_output(program + " </dev/null 2>&1; echo $?");
    EXPECT_NE(output.find("tagscrsl: "), std::string::npos);
    // The last two characters are the digit and newline from echo, so they are there even if the
    // program says nothing. Status 1 sets a missing terminal apart from bad options, which end
    // with 2.
    EXPECT_EQ(output.substr(output.size() - 2), "1\n");
}

}  // namespace
