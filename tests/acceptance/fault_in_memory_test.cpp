// Every fault of the error handler's table, injected into a whole run of
// each program on the in-memory machine, including those the host cannot
// make here (a printer out of paper, an I/O error of a disk or the printer,
// a drive that goes away in the middle of a directory): the error screen,
// the space bar, the label-or-exit prompt, the fault put right and the same
// disk labelled. Runs everywhere, so it also stands in for the real faults
// that need mounts or a second user where those are not to be had.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "tests/kit/disk_entries.hpp"
#include "tests/kit/program_run.hpp"

namespace {

using machine::DeviceFault;
using test_kit::ProgramRun;

// Owner, drive and printer kind, the three texts a whole DSET holds; the DsetShort row leaves out
// the third.
constexpr std::string_view old_settings = "\"J SMITH\",\"a\",\"E\"\r\n";
constexpr char disk_name[] = "LEDGERS 1988";
constexpr int drive_a = 1;

// Chooses the keys the test types to reach the fault, and whether it is put right on the error
// screen or at the prompt after it.
enum class Stage { setup_writes, label_run, printing };

// One row of the fault table. inject runs in SetUp, before the program starts; put_right runs in
// the middle of the run, between two keystrokes, so it must change the machine the program is
// already using.
struct InjectedFault {
    std::string name;
    Stage stage;
    // Expected on row 14; empty means that the row must be blank.
    std::string hint;
    std::string detail;  // row 16: what the host said, if anything
    std::function<void(ProgramRun&)> inject;
    std::function<void(ProgramRun&)> put_right;
};

// GoogleTest finds this by argument lookup and shows the row's name in a failure instead of the
// bytes of the struct.
void PrintTo(const InjectedFault& f, std::ostream* out)
{
    *out << f.name;
}

// LEDGER.DAT stands before LEDGER.BAK on purpose: sorting by name must swap them, so the printed
// order shows that the sort took place.
machine::MemoryDisk ledger_disk()
{
    machine::MemoryDisk disk;
    disk.entries = {test_kit::file_entry("LEDGER.DAT", 1988), test_kit::file_entry("LEDGER.BAK", 1987)};
    return disk;
}

// `which` picks the file operation that fails and host_error is the errno it fails with; 0 puts it
// right. The detail is built from the same number, so ENOSPC expects "DSET: " and strerror's text
// for ENOSPC. The lambdas capture by value because they outlive this call.
InjectedFault file_fault(std::string name, Stage stage, std::string hint, int machine::FileFaults::*which,
                         int host_error)
{
    return {std::move(name),
            stage,
            std::move(hint),
            "DSET: " + std::string(std::strerror(host_error)),
            [=](ProgramRun& p) { p.files.faults.*which = host_error; },
            [=](ProgramRun& p) { p.files.faults.*which = 0; }};
}

// `spoil` changes the disk in place, while putting it right swaps in a fresh ledger_disk(), which
// clears whatever fault fields were set without naming them.
InjectedFault disk_fault(std::string name, std::string hint, std::function<void(machine::MemoryDisk&)> spoil)
{
    return {std::move(name),
            Stage::label_run,
            std::move(hint),
            "",
            [=](ProgramRun& p) { spoil(p.drives.disks[drive_a]); },
            [](ProgramRun& p) { p.drives.disks[drive_a] = ledger_disk(); }};
}

// `after` goes into the printer's fail_after, so a label can break at its start (0) or part way
// (40, 120). Putting it right raises that limit to the largest size_t and leaves the fault kind
// set, as it is then out of reach.
InjectedFault printer_fault(std::string name, DeviceFault fault, std::size_t after,
                            std::string hint = "Is your printer ready?")
{
    return {std::move(name),
            Stage::printing,
            std::move(hint),
            "",
            [=](ProgramRun& p) {
                p.printer.fault = fault;
                p.printer.fail_after = after;
            },
            [](ProgramRun& p) { p.printer.fail_after = std::numeric_limits<std::size_t>::max(); }};
}

using machine::FileFaults;

// Rows written out in full take away or replace a file or a disk; the others go through the
// helpers above. DsetShort expects no detail, since the host reports no error for a file that
// reads well but is too short.
const InjectedFault injected_faults[] = {
    {"DsetMissing", Stage::label_run, "File not found. [dset or dir]", "DSET: No such file or directory",
     [](ProgramRun& p) { p.files.files.erase("DSET"); }, [](ProgramRun& p) { p.put_file("DSET", old_settings); }},
    {"DsetShort", Stage::label_run, "Be sure to use the Setup Option.", "",
     [](ProgramRun& p) { p.put_file("DSET", "\"J SMITH\",\"a\"\r\n"); },
     [](ProgramRun& p) { p.put_file("DSET", old_settings); }},
    file_fault("DsetReadError", Stage::label_run, "Is the disk formatted?", &FileFaults::read, EIO),
    // Error 75 has no hint of its own: row 16 says what happened.
    file_fault("DsetLocked", Stage::label_run, "", &FileFaults::open_input, EACCES),
    file_fault("SetupRefusedByTheHost", Stage::setup_writes, "", &FileFaults::open_output, EPERM),
    file_fault("SetupOnAWriteProtectedDisk", Stage::setup_writes, "TS disk is write-protected",
               &FileFaults::open_output, EROFS),
    file_fault("SetupDiskFullOnWrite", Stage::setup_writes, "Disk is full", &FileFaults::write, ENOSPC),
    file_fault("SetupDiskFullOnClose", Stage::setup_writes, "Disk is full", &FileFaults::commit, ENOSPC),
    file_fault("SetupDriveNotReady", Stage::setup_writes, "Disk drive is not ready", &FileFaults::open_output,
               ENOMEDIUM),
    file_fault("SetupDeviceError", Stage::setup_writes, "Is the disk formatted?", &FileFaults::commit, EIO),
    {"FloppyMissing", Stage::label_run, "Disk drive is not ready", "",
     [](ProgramRun& p) { p.drives.disks.erase(drive_a); },
     [](ProgramRun& p) { p.drives.disks[drive_a] = ledger_disk(); }},
    disk_fault("FloppyNotFormatted", "Disk media error",
               [](machine::MemoryDisk& disk) { disk.open_fault = DeviceFault::unknown_media; }),
    disk_fault("FreeSpaceReadError", "Is the disk formatted?",
               [](machine::MemoryDisk& disk) { disk.free_space_fault = DeviceFault::general_failure; }),
    disk_fault("DirectoryReadError", "Is the disk formatted?",
               [](machine::MemoryDisk& disk) {
                   disk.search_fault = DeviceFault::general_failure;
                   disk.search_fault_at = 1;
               }),
    disk_fault("DoorOpenedMidDirectory", "Disk drive is not ready",
               [](machine::MemoryDisk& disk) {
                   disk.search_fault = DeviceFault::drive_not_ready;
                   disk.search_fault_at = 1;
               }),
    printer_fault("PrinterMissing", DeviceFault::unknown_unit, 0),
    printer_fault("PrinterTimedOut", DeviceFault::printer_not_ready, 40),
    printer_fault("PrintCommandFails", DeviceFault::write_fault, 40),
    printer_fault("OutOfPaper", DeviceFault::out_of_paper, 120),
    // Error 57 has one text for every device, the disk's.
    printer_fault("PrinterIoError", DeviceFault::general_failure, 40, "Is the disk formatted?"),
};

using Param = std::tuple<std::string, InjectedFault>;

// Each test is a pair of program name and fault row. The machine `p` is a member built with that
// program's profile, so every test starts from a new one.
class InjectedFaultRun : public ::testing::TestWithParam<Param> {
protected:
    static const record::Profile& profile()
    {
        return std::get<0>(GetParam()) == "tagscrsl" ? programs::tagscrsl_profile() : programs::tagscr21_profile();
    }
    [[nodiscard]] static const InjectedFault& fault() { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        // The good settings and disk must be in place before inject, which erases or spoils them;
        // the other way round the fault would be overwritten.
        p.put_file("DSET", old_settings);
        p.drives.disks[drive_a] = ledger_disk();
        fault().inject(p);
    }

    // Every row blank but the given ones, which must read as given from
    // their column on (an empty text stands for a blank row).
    ::testing::AssertionResult screen_holds(const std::vector<std::tuple<int, int, std::string>>& texts) const
    {
        for (int row = 1; row <= 25; ++row) {
            std::string wanted;
            for (const auto& [r, column, text] : texts) {
                if (r == row && !text.empty()) {
                    // Column 33 gives 32 blanks and then the text. No blanks are added after it,
                    // so the comparison relies on line() giving rows without trailing blanks.
                    wanted = std::string(static_cast<std::size_t>(column - 1), ' ') + text;
                }
            }
            if (p.line(row) != wanted) {
                return ::testing::AssertionFailure()
                       << "row " << row << " is \"" << p.line(row) << "\", not \"" << wanted << "\"";
            }
        }
        return ::testing::AssertionSuccess();
    }

    void expect_error_screen() const
    {
        EXPECT_TRUE(screen_holds({{6, 33, "ERROR CONDITION"},
                                  {14, 30, fault().hint},
                                  {16, 30, fault().detail},
                                  {23, 27, "Press Space Bar to Continue"}}));
        EXPECT_EQ(p.attribute_at(6, 33), 0x70) << "black on light grey";
        // With no hint the row is blank, and there is no text whose colour could be checked.
        if (!fault().hint.empty()) {
            EXPECT_EQ(p.attribute_at(14, 30), 0x01) << "blue";
        }
        // The same colours as the heading with the blink bit added: 0x70 + 0x80 = 0xF0.
        EXPECT_EQ(p.attribute_at(23, 27), 0xF0) << "blinking black on light grey";
    }

    void expect_label_or_exit_prompt() const
    {
        EXPECT_TRUE(screen_holds({{15, 9, "Press <E> to Exit or <ENTER> to label a disk:"}}));
        EXPECT_EQ(p.attribute_at(15, 9), 0x07) << "light grey on black";
        // A blank corner cell, to show that the error screen's colours do not linger on the
        // cleared screen.
        EXPECT_EQ(p.attribute_at(1, 1), 0x07);
    }

    ProgramRun p{profile()};
};

// The whole session is queued first: type() adds keys and then() a check to be made between them,
// and go() plays it. The checks hold references to locals of this test, so go() must be called
// before they end.
TEST_P(InjectedFaultRun, ErrorScreenThenThePromptThenTheSameDiskOnceItIsPutRight)
{
    const auto& f = fault();
    auto& keys = p.terminal;
    // Set by the queued check, so that a run which never reaches the error screen cannot pass
    // unnoticed.
    bool error_seen = false;
    const auto on_error_screen = [&] {
        error_seen = true;
        expect_error_screen();
    };
    switch (f.stage) {
    case Stage::setup_writes:
        // S opens the setup, and the three answers all differ from the old settings, so a DSET
        // that was changed despite the fault would show.
        keys.type("SNEW OWNER\rb\rI\r");
        keys.then([&] {
            on_error_screen();
            EXPECT_EQ(p.file("DSET"), old_settings) << "the old settings are kept";
            // Put right here, before the space bar, unlike the other stages, which wait for the
            // prompt.
            f.put_right(p);
        });
        keys.type(" ");
        // After a failed setup the run goes on to the sort choice, which it has not had yet; the
        // heading starts in column 23.
        keys.then([&] { EXPECT_EQ(p.line(2), std::string(22, ' ') + "FOR THIS RUN OF DISK TAGSCRIBER"); });
        keys.type("N\r");
        break;
    case Stage::label_run:
        // ENTER passes over the setup and N picks the sort. The next ENTER starts the label run,
        // where these faults strike.
        keys.type("\rN\r");
        keys.then([&] { expect_label_or_exit_prompt(); });
        keys.type("\r");
        keys.then(on_error_screen);
        keys.type(" ");
        break;
    case Stage::printing:
        // The third ENTER starts the label; the fault comes once the disk is named and printing
        // begins.
        keys.type("\rN\r\r" + std::string(disk_name) + "\r");
        keys.then(on_error_screen);
        keys.type(" ");
        break;
    }
    keys.then([&] {
        expect_label_or_exit_prompt();
        // A setup fault was already put right on the error screen.
        if (f.stage != Stage::setup_writes) {
            f.put_right(p);
        }
    });
    // After a printing fault a leading blank reuses the name typed before.
    keys.type("\r" + std::string(f.stage == Stage::printing ? " " : disk_name) + "\r");
    keys.then([&] { expect_label_or_exit_prompt(); });
    p.go();

    EXPECT_TRUE(error_seen) << "the fault did not show";
    // Holds after a printing fault too: the label that broke off must not count as an ended job.
    EXPECT_EQ(p.printer.jobs_ended, 1u) << "one whole label";
    const std::string printed = p.printed();
    // The last title is taken because a printing fault may leave part of a label, title included,
    // ahead of the whole one.
    const auto title = printed.rfind(std::string(disk_name) + "\r\n");
    ASSERT_NE(title, std::string::npos);
    // Names are padded to eight characters, so LEDGER has two blanks before its extension. DAT is
    // then searched from where BAK was found; had BAK been missing, that search would fail as
    // well.
    const auto first = printed.find("LEDGER  BAK", title);
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(printed.find("LEDGER  DAT", first), std::string::npos) << "the names in the order of the sort";
    // The owner of the old settings, also after the setup that typed NEW OWNER and failed.
    EXPECT_NE(printed.find("J SMITH\r\n", title), std::string::npos);
}

// Crosses both programs with every row of the table, so a new row is run in each without further
// wiring.
INSTANTIATE_TEST_SUITE_P(Table, InjectedFaultRun,
                         ::testing::Combine(::testing::Values("tagscr21", "tagscrsl"),
                                            ::testing::ValuesIn(injected_faults)),
                         [](const auto& test_info) {
                             // Gives names such as DsetMissing_tagscr21. GoogleTest takes letters,
                             // digits and underscores here and wants no duplicates, so row names
                             // must be unique and free of blanks and hyphens.
                             return std::get<1>(test_info.param).name + "_" + std::get<0>(test_info.param);
                         });

}  // namespace
