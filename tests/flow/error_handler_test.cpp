/*
 * Drives the error screen by run-error number and reads the result off the in-memory terminal.
 * Scripted keys feed the program, and callbacks queued between them look at the screen while it is
 * up. When a script ends without a space, the error screen is still there to be read afterwards.
 * The earlier tests call the handler or its line-fitting function directly, and later ones reach
 * it through whole label runs with a missing, short or unreadable DSET. The final test swaps in a
 * keyboard that fails while an error is already being handled.
 */
#include "flow/error_handler.hpp"

#include <gtest/gtest.h>

#include "console/run_error.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/program_run.hpp"

namespace {

using test_kit::ProgramRun;

// The hint is empty for numbers without a text of their own. It must not exceed 51 characters,
// because the test pads it to that width by subtraction.
struct HintCase {
    int error_number;
    std::string hint;
};

class ErrorScreen : public ::testing::TestWithParam<HintCase> {};

TEST_P(ErrorScreen, ShowsHeadingHintAndSpaceBarMessage)
{
    ProgramRun p{programs::tagscr21_profile()};
    // None of these keys is the space bar, so the handler is still waiting when the script runs
    // out and its screen can be read after go_step.
    p.terminal.type("xE\r");
    p.go_step([&] { flow::handle_run_error(p.run, GetParam().error_number); });
    EXPECT_EQ(p.text_at(6, 33, 47), "ERROR CONDITION");
    EXPECT_EQ(p.attribute_at(6, 33), 0x70);
    EXPECT_EQ(p.attribute_at(6, 48), 0x07);
    const std::string hint = GetParam().hint;
    // Columns 30 to 80 are 51 cells. Comparing them all, blanks included, also catches stray text
    // behind a short hint.
    EXPECT_EQ(p.text_at(14, 30, 80), hint + std::string(51 - hint.size(), ' '));
    if (!hint.empty()) {
        EXPECT_EQ(p.attribute_at(14, 30), 0x01);
    }
    EXPECT_EQ(p.text_at(23, 27, 53), "Press Space Bar to Continue");
    EXPECT_EQ(p.attribute_at(23, 27), 0xF0);
    EXPECT_EQ(p.terminal.beeps, 0) << "other keys are dropped silently";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorScreen,
    ::testing::Values(HintCase{53, "File not found. [dset or dir]"}, HintCase{57, "Is the disk formatted?"},
                      HintCase{61, "Disk is full"}, HintCase{62, "Be sure to use the Setup Option."},
                      HintCase{68, "Is your printer ready?"}, HintCase{70, "TS disk is write-protected"},
                      HintCase{71, "Disk drive is not ready"}, HintCase{72, "Disk media error"},
                      HintCase{24, "Is your printer ready?"}, HintCase{25, "Is your printer ready?"},
                      HintCase{27, "Is your printer ready?"}, HintCase{7, "Out of memory"},
                      HintCase{14, "Out of memory"}, HintCase{55, ""}, HintCase{67, ""}, HintCase{75, ""},
                      HintCase{76, ""}),
    [](const auto& test_case) { return "error_" + std::to_string(test_case.param.error_number); });

// Runs two errors on one machine. 62 has a hint and 55 has none, so a blank row 14 on the second
// screen shows that nothing lingered from the first. No space is queued for the second error,
// which leaves its screen up.
TEST(ErrorHandler, SpaceBarClearsToLightGreyAndTheNextErrorShowsOnlyItsOwnText)
{
    ProgramRun p{programs::tagscr21_profile()};
    // Colours other than light grey on black, so that the 0x07 expected in both corners has to
    // come from the handler.
    p.con.set_colors(14, 1);
    p.terminal.type(" ");
    p.go_step([&] { flow::handle_run_error(p.run, 62); });
    EXPECT_EQ(p.row(14), std::string(80, ' '));
    EXPECT_EQ(p.attribute_at(1, 1), 0x07);
    EXPECT_EQ(p.attribute_at(25, 80), 0x07);
    p.go_step([&] { flow::handle_run_error(p.run, 55); });
    EXPECT_EQ(p.row(14), std::string(80, ' '));
}

struct DetailCase {
    std::string host_detail;
    std::string shown;  // row 16 from column 30
};

class HostDetailLine : public ::testing::TestWithParam<DetailCase> {};

TEST_P(HostDetailLine, StandsBelowTheHintInLightGreyCutToTheRow)
{
    ProgramRun p{programs::tagscr21_profile()};
    // The checks sit in a callback. Without this flag the test would pass even if the callback
    // were never reached.
    bool looked = false;
    p.terminal.then([&] {
        EXPECT_EQ(p.text_at(14, 30, 51), "Is your printer ready?") << "the hint stays";
        EXPECT_EQ(p.text_at(16, 30, 80), GetParam().shown);
        EXPECT_EQ(p.attribute_at(16, 30), 0x07);
        EXPECT_EQ(p.row(16).substr(0, 29), std::string(29, ' '));
        EXPECT_EQ(p.row(17), std::string(80, ' ')) << "nothing wraps";
        looked = true;
    });
    p.terminal.type(" ");
    p.go_step([&] { flow::handle_run_error(p.run, 68, GetParam().host_detail); });
    EXPECT_TRUE(looked) << "the error screen was shown";
}

// The text after the first colon is 65 characters, more than the row holds by itself, so
// shortening the part before it could not help and the line is cut at its end.
const std::string long_complaint = "lp: The printer or class does not exist. Please check the queue name.";
const std::string long_folder = "archive/verylongdirectorynameverylongdirectoryname";

// In the last case ESC, BEL and DEL each become one question mark while the printable [2J stays,
// which gives 9 characters and 42 blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, HostDetailLine,
    ::testing::Values(DetailCase{"", std::string(51, ' ')},
                      DetailCase{"/dev/usb/lp0: No such device", "/dev/usb/lp0: No such device" + std::string(23, ' ')},
                      DetailCase{long_complaint, long_complaint.substr(0, 51)},
                      DetailCase{long_folder + "/disk07.imd: No such file or directory",
                                 "archive...ame/disk07.imd: No such file or directory"},
                      DetailCase{"bad\x1b[2J\a\x7f", "bad?[2J??" + std::string(42, ' ')}),
    [](const auto& test_case) { return test_kit::numbered(test_case.index, test_case.param.host_detail); });

struct FittedDetail {
    std::string name;
    std::string host_detail;
    std::string line;  // 51 columns at most
};

class DetailLineFit : public ::testing::TestWithParam<FittedDetail> {};

TEST_P(DetailLineFit, ALongPathGivesUpItsMiddleSoThatTheReasonStaysWhole)
{
    const std::string line = flow::detail_line(GetParam().host_detail);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_LE(line.size(), 51U);
}

// A line over 51 columns is split at its first colon. The path gets the columns the reason leaves,
// less three for the dots: a third, rounded down, from its front and the rest from its end.
// OneColumnTooMany has 52 characters; colon, blank and reason take 28, leaving 23, or 20 without
// the dots, so 6 stand in front and 14 behind. Four kept characters are still enough to shorten
// the path. ReasonTooLongForAnyPath would keep three, so the whole line is cut at its end instead.
INSTANTIATE_TEST_SUITE_P(
    Table, DetailLineFit,
    ::testing::Values(FittedDetail{"Fits", "DSET: Permission denied", "DSET: Permission denied"},
                      FittedDetail{"FillsTheRow", std::string(23, 'x') + ": " + std::string(26, 'y'),
                                   std::string(23, 'x') + ": " + std::string(26, 'y')},
                      FittedDetail{"OneColumnTooMany", std::string(24, 'x') + ": " + std::string(26, 'y'),
                                   "xxxxxx...xxxxxxxxxxxxxx: yyyyyyyyyyyyyyyyyyyyyyyyyy"},
                      FittedDetail{"LongFolder", long_folder + "/disk07.imd: No such file or directory",
                                   "archive...ame/disk07.imd: No such file or directory"},
                      FittedDetail{"ReasonWithColons",
                                   "boxes/2024/march/second-shelf/disk07.imd: track 0, side 0, sector 6: no data",
                                   "boxe...sk07.imd: track 0, side 0, sector 6: no data"},
                      FittedDetail{"LongReasonKeepsFourOfThePath",
                                   "/tmp/tagscr-test-4242-17/desk/lp0: printer did not take the bytes within 10 s",
                                   "/...lp0: printer did not take the bytes within 10 s"},
                      FittedDetail{"ReasonTooLongForAnyPath", "/srv/images/old/disk07.imd: " + std::string(43, 'r'),
                                   "/srv/images/old/disk07.imd: " + std::string(23, 'r')},
                      FittedDetail{"NotAPathAndAReason",
                                   "lp: The printer or class does not exist. Please check the queue name.",
                                   "lp: The printer or class does not exist. Please che"},
                      FittedDetail{"NoColon", "printer did not take the bytes within 10 s and then went quiet",
                                   "printer did not take the bytes within 10 s and then"},
                      FittedDetail{"ColonFirst", ": " + std::string(60, 'z'), ": " + std::string(49, 'z')},
                      FittedDetail{"ControlBytesInTheKeptPath",
                                   "ab\x1b[2Jcdefghijklmnopqrstuvwxyzabcdefghijkl\x07mnop: No such device",
                                   "ab?[2Jcdef...vwxyzabcdefghijkl?mnop: No such device"}),
    [](const auto& test_info) { return test_info.param.name; });

TEST(ErrorHandler, HostDetailOfAFileErrorNamesTheFileAndTheSystemText)
{
    ProgramRun p{programs::tagscr21_profile()};
    p.files.faults.read = EIO;
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    // ENTER leaves the first screen, N and ENTER answer the sort choice, and the last ENTER starts
    // a label, which reads DSET.
    p.terminal.type("\rN\r\r");
    p.go();
    EXPECT_EQ(p.text_at(16, 30, 53), "DSET: Input/output error");
}

// The fixture provides no DSET; a test that needs one writes it before starting.
class LabelRunErrors : public ::testing::Test {
protected:
    ProgramRun p{programs::tagscr21_profile()};
    // No space follows the last ENTER, so an error screen is still up when this returns.
    void start_and_press_enter()
    {
        p.terminal.type("\rN\r\r");
        p.go();
    }
};

TEST_F(LabelRunErrors, MissingSettingsFileShowsFileNotFoundEveryTime)
{
    p.terminal.type("\rN\r\r");
    p.terminal.then([&] { EXPECT_EQ(p.text_at(14, 30, 58), "File not found. [dset or dir]"); });
    p.terminal.type(" ");
    p.terminal.then([&] {
        EXPECT_EQ(p.row(15).substr(0, 54), "        Press <E> to Exit or <ENTER> to label a disk: ");
        EXPECT_EQ(p.attribute_at(15, 9), 0x07);
        EXPECT_EQ(p.row(6), std::string(80, ' '));
    });
    p.terminal.type("\r");
    p.go();
    EXPECT_EQ(p.text_at(14, 30, 58), "File not found. [dset or dir]");
}

// DSET is rewritten while the error screen is up. The second ENTER gets further only because the
// settings are read again for that attempt.
TEST_F(LabelRunErrors, ShortSettingsFileCanBeMendedWithoutLeavingTheRun)
{
    p.put_file("DSET", "\"ME\",\"a\"\r\n");
    p.terminal.type("\rN\r\r");
    p.terminal.then([&] {
        EXPECT_EQ(p.text_at(14, 30, 61), "Be sure to use the Setup Option.");
        p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    });
    // An empty disk is enough. With no disk at all, the second attempt would end in the not-ready
    // error before the name prompt.
    p.drives.disks[1] = {};
    p.terminal.type(" \r");
    p.go();
    EXPECT_EQ(p.run.settings.printer_kind, "E");
    EXPECT_EQ(p.text_at(22, 7, 34), "ENTER A NAME FOR THIS DISK: ") << "the label run reached the disk-name prompt";
}

TEST_F(LabelRunErrors, UnknownPrinterKindSendsTheOperatorToTheSetup)
{
    p.put_file("DSET", "\"ME\",\"a\",\"P\"\r\n");
    start_and_press_enter();
    EXPECT_EQ(p.text_at(14, 30, 61), "Be sure to use the Setup Option.");
}

// The file exists here, so the failed read brings the hint of error 57 and not the one for a
// missing file.
TEST_F(LabelRunErrors, ReadErrorOfTheSettingsFile)
{
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    p.files.faults.read = EIO;
    start_and_press_enter();
    EXPECT_EQ(p.text_at(14, 30, 51), "Is the disk formatted?");
}

// Keys from the script, except that the keyboard fails while the error
// screen is up.
struct KeyboardFailingOnErrorScreen : machine::Keyboard {
    explicit KeyboardFailingOnErrorScreen(machine::Keyboard& script) : keys(script) {}
    machine::DosKey next_key(std::chrono::milliseconds wait) override
    {
        // This cell holds the first letter of the ERROR CONDITION heading and serves as the sign
        // that the error screen is up.
        if (con != nullptr && con->screen().cell(6, 33).character == 'E') {
            console::raise_run_error(57, "keyboard");
        }
        return keys.next_key(wait);
    }
    machine::Keyboard& keys;
    // Null until the test sets it: the console is built from the keyboard, so the keyboard has to
    // exist first.
    const console::Console* con = nullptr;
};

// The machine is put together by hand because the console needs the special keyboard. Error 53 is
// being handled when the keyboard raises 57, and that second error must leave run_program as an
// exception, without drawing a screen of its own.
TEST(ErrorHandler, SecondErrorWhileHandlingEndsTheRun)
{
    test_kit::MemoryMachine m;
    KeyboardFailingOnErrorScreen keys(m.terminal);
    console::Console con({m.terminal, keys, m.terminal, m.clock, m.files, m.printer, m.drives});
    keys.con = &con;
    record::RunState run(con, programs::tagscrsl_profile());
    m.terminal.type("\rN\r\r");  // no DSET: error 53, and then the keyboard fails
    try {
        flow::run_program(run);
        FAIL() << "the run went on";
    } catch (const console::RunError& error) {
        EXPECT_EQ(error.number(), 57);
        EXPECT_EQ(con.screen().cell(14, 30).character, 'F') << "the first error's screen stays";
    }
}

}  // namespace
