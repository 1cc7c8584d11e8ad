/*
 * Runs the label loop from the label-or-exit prompt to the printer and back, with scripted keys,
 * an in-memory printer and in-memory drives. The fixture writes DSET, puts three files in drive A
 * and types past the opening screens, so that a test starts at the prompt and queues one ENTER and
 * a name for each disk. Callbacks between the keys change the machine in mid-run or look at a
 * screen that will soon be replaced. Results are read from the printed bytes, the count of
 * finished jobs, the remembered names and the outcomes reported to the drive.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/kit/case_names.hpp"
#include "tests/kit/disk_entries.hpp"
#include "tests/kit/program_run.hpp"

namespace {

using test_kit::ProgramRun;

class LabelRun : public ::testing::Test {
protected:
    explicit LabelRun(const record::Profile& profile = programs::tagscr21_profile()) : p(profile) {}

    // Replaces the whole directory of drive A, and creates the disk anew if a test has erased it,
    // which is how a drive becomes ready again in mid-run.
    void disk_with(int entries)
    {
        auto& disk = p.drives.disks[1];
        disk.entries.clear();
        for (int i = 0; i < entries; ++i) {
            disk.entries.push_back(test_kit::file_entry("FILE" + std::to_string(i) + ".TXT", 100));
        }
    }

    void SetUp() override
    {
        p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        disk_with(3);
        p.terminal.type("\rN\r");  // past the first screen, sorted by name
    }

    // Labels one disk with the name typed, and waits at the next prompt.
    void label(const std::string& typed_name) { p.terminal.type("\r" + typed_name + "\r"); }

    ProgramRun p;
};

TEST_F(LabelRun, DiskNamePromptShowsTheRoomForTheName)
{
    p.terminal.type("\r");
    p.go();
    EXPECT_EQ(p.line(22), "      ENTER A NAME FOR THIS DISK: " + std::string(36, '*'));
    EXPECT_EQ(p.line(23), "         <SPACE> reuses last entered name. <XX> skips this label.");
    // The prompt takes 34 columns, 6 blanks and 28 characters, so typing starts in column 35 and
    // the 36 stars reach to column 70.
    EXPECT_EQ(p.con.screen().cursor.column, 35);
    EXPECT_EQ(p.line(1), "FILE0   TXT  FILE1   TXT  FILE2   TXT");
}

TEST_F(LabelRun, PrintsTheLabelAndComesBackToTheLabelOrExitPrompt)
{
    std::string while_printing;
    // The message shares row 15 with the label-or-exit prompt, which is back by the time the run
    // stops, so it has to be caught while bytes are being sent.
    p.printer.before_send = [&] { while_printing = p.line(15); };
    label("GAMES DISK");
    p.go();
    EXPECT_EQ(while_printing, "           PRINTING A LABEL");
    EXPECT_NE(p.printed().find("GAMES DISK\r\n"), std::string::npos);
    EXPECT_EQ(p.line(15), "        Press <E> to Exit or <ENTER> to label a disk:");
    EXPECT_EQ(p.printer.jobs_ended, 1u);
}

// A leading blank discards whatever follows it. The first entry therefore prints an empty title,
// since no name has been given yet, and the third prints SECOND again, not X.
TEST_F(LabelRun, LeadingBlankReusesTheLastNameWhole)
{
    label(" ignored");  // first disk: the last name is empty
    label("SECOND");
    label(" X");
    p.go();
    EXPECT_EQ(p.printer.jobs_ended, 3u);
    EXPECT_EQ(p.run.disk_name, "SECOND");
    // The literal is split because the 0 would otherwise be read as one more hex digit of the
    // escape. A line end directly after ESC 0 means that no title was printed.
    EXPECT_NE(p.printed().find("\x1b"
                               "0\r\n"),
              std::string::npos)
        << "the first title is empty";
}

// A name skips when it begins with two X of the same case, whatever follows them. XXB, its reuse
// and xx give no job, so the one job counted belongs to Xx.
TEST_F(LabelRun, DoubleXSkipsTheDiskAndMixedCaseDoesNot)
{
    label("XXB");
    label(" ");  // reuses XXB, which skips again
    label("xx");
    label("Xx");
    p.go();
    EXPECT_EQ(p.printer.jobs_ended, 1u);
    EXPECT_EQ(p.run.disk_name, "Xx");
    // The last name is the one entered before the current one, and it is remembered although its
    // disk was skipped.
    EXPECT_EQ(p.run.last_disk_name, "xx");
}

// One character over the limit rejects the whole entry: a single beep, and the prompt stands there
// with an empty field. The same prompt then takes exactly 36 characters, without another ENTER at
// the label-or-exit prompt.
TEST_F(LabelRun, NameLongerThanThirtySixCharactersBeeps)
{
    p.terminal.type("\r" + std::string(37, 'L') + "\r");
    p.terminal.then([&] {
        EXPECT_EQ(p.terminal.beeps, 1);
        EXPECT_EQ(p.line(22), "      ENTER A NAME FOR THIS DISK: " + std::string(36, '*'));
    });
    p.terminal.type(std::string(36, 'L') + "\r");
    p.go();
    EXPECT_EQ(p.printer.jobs_ended, 1u);
    EXPECT_EQ(p.run.disk_name, std::string(36, 'L'));
}

TEST_F(LabelRun, PrinterKindInEitherCaseChoosesTheCommandSet)
{
    p.put_file("DSET", "\"ME\",\"a\",\"i\"\r\n");
    label("IBM");
    p.go();
    EXPECT_NE(p.printed().find("\x1b"
                               "2"),
              std::string::npos)
        << "the IBM list spacing";
}

// The printer port hears the name of each label's job before its first
// byte: the disk's name and the program, in code page 437 as typed.
TEST(LabelJobName, IsTheDisksNameAndTheProgram)
{
    for (const bool tagscr21 : {true, false}) {
        ProgramRun p{tagscr21 ? programs::tagscr21_profile() : programs::tagscrsl_profile()};
        const std::string program = tagscr21 ? "(tagscr21)" : "(tagscrsl)";
        p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        p.drives.disks[1].entries.push_back(test_kit::file_entry("GAME.EXE", 100));
        std::vector<std::size_t> names_at_first_byte;
        p.printer.before_send = [&] {
            // One job can send many times, so a count is noted only when a send finds a name not
            // yet counted. The expected 1, 2, 3 means that bytes were sent under each name before
            // the next one was given.
            if (names_at_first_byte.size() < p.printer.job_names.size()) {
                names_at_first_byte.push_back(p.printer.job_names.size());
            }
        };
        p.terminal.type("\rN\r");
        p.terminal.type("\r\r");  // an empty name
        // Split because B and E are hex digits and would be drawn into the escape. The byte has to
        // reach the job name unchanged.
        p.terminal.type(
            "\rGAMES \x9a"
            "BER\r");
        p.terminal.type("\r \r");   // the last name again
        p.terminal.type("\rXX\r");  // skipped: no job
        p.go();
        EXPECT_EQ(p.printer.job_names, (std::vector<std::string>{program,
                                                                 "GAMES \x9a"
                                                                 "BER " +
                                                                     program,
                                                                 "GAMES \x9a"
                                                                 "BER " +
                                                                     program}));
        EXPECT_EQ(names_at_first_byte, (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_EQ(p.printer.jobs_ended, 3u);
    }
}

// The expected entry_count can differ from the number of files on the disk: it is -1 for an empty
// disk, and for tagscr21 it stops at 110.
struct MessageCase {
    bool tagscr21;
    int entries;
    int entry_count;
    std::string message;
};

class PrintingMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PrintingMessage, DependsOnTheEntryCount)
{
    const auto& c = GetParam();
    ProgramRun p{c.tagscr21 ? programs::tagscr21_profile() : programs::tagscrsl_profile()};
    p.put_file("DSET", "\"ME\",\"b\",\"e\"\r\n");
    auto& disk = p.drives.disks[2];
    for (int i = 0; i < c.entries; ++i) {
        disk.entries.push_back(test_kit::file_entry("F" + std::to_string(i)));
    }
    std::string while_printing;
    p.printer.before_send = [&] { while_printing = p.line(15); };
    // D leaves the entries unsorted. DSET names drive b, which is why the files were put on disk
    // 2.
    p.terminal.type("\rD\r\rNAME\r");
    p.go();
    EXPECT_EQ(while_printing, "           " + c.message);
    EXPECT_EQ(p.run.entry_count, c.entry_count);
}

// The cases stand on both sides of each limit. For tagscr21, 55 entries fit one label and 56 need
// two, and 120 are cut to 110, twice 55. For tagscrsl, 90 fit and 91 bring the warning, but the
// count itself is not cut: 120 stays 120.
INSTANTIATE_TEST_SUITE_P(
    Counts, PrintingMessage,
    ::testing::Values(MessageCase{true, 0, -1, "PRINTING A LABEL"}, MessageCase{true, 55, 55, "PRINTING A LABEL"},
                      MessageCase{true, 56, 56, "PRINTING TWO LABELS"},
                      MessageCase{true, 120, 110, "PRINTING TWO LABELS"},
                      MessageCase{false, 90, 90, "PRINTING A LABEL"},
                      MessageCase{false, 91, 91, "PRINTING MAXIMUM 90 FILENAMES ON LABEL FOR 3.5 INCH DISK"},
                      MessageCase{false, 120, 120, "PRINTING MAXIMUM 90 FILENAMES ON LABEL FOR 3.5 INCH DISK"}),
    [](const auto& test_case) {
        return std::string(test_case.param.tagscr21 ? "tagscr21_" : "tagscrsl_") +
               std::to_string(test_case.param.entries);
    });

TEST_F(LabelRun, PrinterFaultShowsItsErrorAndTheSameDiskCanBeLabelledAgain)
{
    // The printer takes 20 bytes and then fails, which breaks the job off partway through the
    // label.
    p.printer.fail_after = 20;
    label("FIRST TRY");
    p.terminal.then([&] {
        EXPECT_EQ(p.line(14), "                             Is your printer ready?");
        p.printer.fail_after = std::numeric_limits<std::size_t>::max();
        // Dropping the bytes of the broken job ensures that the title found at the end comes from
        // the second attempt.
        p.printer.received.clear();
    });
    p.terminal.type(" ");
    // The blank works here because the name was remembered before the printer failed.
    label(" ");
    p.go();
    EXPECT_EQ(p.printer.jobs_ended, 1u);
    EXPECT_NE(p.printed().find("FIRST TRY\r\n"), std::string::npos);
}

TEST_F(LabelRun, DriveNotReadyIsReportedAndTheNextEnterReadsAgain)
{
    // A drive without a disk entry counts as not ready. The callback puts a disk in while the
    // error screen is up.
    p.drives.disks.erase(1);
    p.terminal.type("\r");
    p.terminal.then([&] {
        EXPECT_EQ(p.line(14), "                             Disk drive is not ready");
        disk_with(1);
    });
    p.terminal.type(" ");
    label("NOW READY");
    p.go();
    EXPECT_EQ(p.printer.jobs_ended, 1u);
}

}  // namespace

// The drive learns how each label run ended: a disk changer moves on after
// a label or a skip, and stays on the disk when an error broke the run off.
TEST_F(LabelRun, DriveIsToldOfEachDiskLabelledOrSkippedButNotOfRunsBrokenOff)
{
    using machine::DiskOutcome;
    label("FIRST");
    label("XX");
    // The limit counts all bytes received since the start, so it can only be set once FIRST has
    // been printed. Twenty more bytes then let the third label begin and fail.
    p.terminal.then([&] { p.printer.fail_after = p.printer.received.size() + 20; });
    label("PRINTER JAMS");
    p.terminal.type(" ");
    // With the disk gone, the next ENTER ends in a drive error before anything is printed. Neither
    // this run nor the jammed one may add to the two outcomes expected.
    p.terminal.then([&] { p.drives.disks.erase(1); });
    p.terminal.type("\r");
    p.terminal.type(" ");
    p.go();
    EXPECT_EQ(p.drives.done, (std::vector<std::pair<int, machine::LabelRunEnd>>{{1, DiskOutcome::labelled},
                                                                                {1, DiskOutcome::skipped}}));
}

// Drive A keeps its disk as well, so a report that ignored the settings would show up as drive 1.
TEST_F(LabelRun, DriveToldIsTheLabelDriveOfTheSettings)
{
    p.put_file("DSET", "\"ME\",\"b\",\"E\"\r\n");
    p.drives.disks[2] = p.drives.disks[1];
    label("ON B");
    p.go();
    EXPECT_EQ(p.drives.done, (std::vector<std::pair<int, machine::LabelRunEnd>>{{2, machine::DiskOutcome::labelled}}));
}

// An error of the disk itself, once its error screen has been seen, ends the
// disk's label run as unreadable with the error's number; a drive that is
// not ready, or an error before the disk is read, leaves the disk in.
TEST_F(LabelRun, DriveIsToldTheDiskIsUnreadableOnlyForErrorsOfTheDiskItself)
{
    using machine::DeviceFault;
    using machine::DiskOutcome;
    using Done = std::vector<std::pair<int, machine::LabelRunEnd>>;
    struct Case {
        const char* name;
        std::function<void(ProgramRun&)> spoil;
        Done done;
    };
    // An unknown medium is reported as error 72 and a general failure as 57, whether it strikes on
    // opening, in the free space or in the directory. The unreadable DSET shows the same hint as
    // 57 yet expects no report, so the number alone does not decide; the error has to come from
    // the disk being labelled.
    const Case cases[] = {
        {"no volume",
         [](ProgramRun& r) { r.drives.disks[1].open_fault = DeviceFault::unknown_media; },
         {{1, {DiskOutcome::unreadable, 72}}}},
        {"archive broken off",
         [](ProgramRun& r) { r.drives.disks[1].open_fault = DeviceFault::general_failure; },
         {{1, {DiskOutcome::unreadable, 57}}}},
        {"free space unreadable",
         [](ProgramRun& r) { r.drives.disks[1].free_space_fault = DeviceFault::general_failure; },
         {{1, {DiskOutcome::unreadable, 57}}}},
        {"sector missing in the directory",
         [](ProgramRun& r) {
             r.drives.disks[1].search_fault = DeviceFault::general_failure;
             // Places the fault partway into the directory search, so that the disk opens and the
             // listing begins before it breaks off.
             r.drives.disks[1].search_fault_at = 2;
         },
         {{1, {DiskOutcome::unreadable, 57}}}},
        {"drive not ready", [](ProgramRun& r) { r.drives.disks[1].open_fault = DeviceFault::drive_not_ready; }, {}},
        {"DSET unreadable", [](ProgramRun& r) { r.files.faults.read = EIO; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun r(programs::tagscr21_profile());
        r.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        // Each case gets a machine of its own, so no fault or report carries over. The fixture's
        // machine is never run here and only lends its disk of three files.
        r.drives.disks[1] = p.drives.disks[1];
        c.spoil(r);
        r.terminal.type("\rN\r\r");
        std::string error_screen_hint;
        // Queued before the space, while the error screen is still waiting, to fix the order: the
        // screen is seen first and the drive is told afterwards.
        r.terminal.then([&] {
            error_screen_hint = r.line(14);
            EXPECT_TRUE(r.drives.done.empty()) << "told only once the error screen has been seen";
        });
        r.terminal.type(" ");
        r.go();
        // Also proves that the callback ran, as the hint would otherwise have stayed empty.
        EXPECT_NE(error_screen_hint, "");
        EXPECT_EQ(r.drives.done, c.done);
    }
}
