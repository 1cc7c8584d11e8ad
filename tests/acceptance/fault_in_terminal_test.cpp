// Real faults met by a program in a real terminal: each case makes the
// fault on the host (a missing or short DSET, a read-only or full file
// system, a printer file at the file-size limit, a user without rights, a floppy that is missing, blank or
// unreadable, a printer with nobody reading or one that has stopped, a print
// command that fails), checks the error screen, the space bar and the
// label-or-exit prompt, puts the fault right and labels the same floppy.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "flow/error_handler.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_kit::file_bytes;
using test_kit::write_bytes;

constexpr std::string_view old_settings = "\"J SMITH\",\"a\",\"E\"\r\n";
constexpr std::string_view disk_name = "LEDGERS 1988";
// The last bytes of an Epson label: ESC @ and two line ends on the 5.25-inch
// label; five line ends, ESC @ and one on the 3.5-inch one.
std::string epson_label_end(const std::string& program)
{
    return program == "tagscrsl" ? "\r\n\r\n\r\n\r\n\r\n\x1b@\r\n" : "\x1b@\r\n\r\n";
}

// The start folder with its DSET, and beside it the desk: the floppy image
// wired to drive A and the printer. The owners of mounts, modes and the FIFO
// live here so that they are undone after the program has gone.
class FaultDesk {
public:
    FaultDesk() : start(root.path() / "start"), desk(root.path() / "desk")
    {
        fs::create_directory(start);
        fs::create_directory(desk);
        test_kit::PlainUser::let_through(root.path());
        printer_target = (desk / "labels.prn").string();
        printout = desk / "labels.prn";
        write_bytes(start / "DSET", old_settings);
        made_floppy = test_kit::make_floppy(image(), "360", "", {{"LEDGER.DAT", "1988"}, {"LEDGER.BAK", "1987"}});
    }

    [[nodiscard]] fs::path image() const { return desk / "drive.img"; }

    // What the printer got, once it holds a label ending in `end`.
    std::string printed(const std::string& end)
    {
        if (!fifo) {
            return file_bytes(printout);
        }
        // The reader of the FIFO may still be a little behind.
        std::string got;
        for (auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
            got = fifo->received();
            if (got.find(disk_name) != std::string::npos && got.ends_with(end)) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        return got;
    }

    test_kit::TempFolder root;
    fs::path start;
    fs::path desk;
    std::string printer_target;
    std::string printer_options;  // after the target: a shorter time-out, say
    fs::path printout;
    bool made_floppy = false;
    test_kit::PlainUser user;
    std::string prefix;  // before the program: the plain user's, or a lowered limit

    std::unique_ptr<test_kit::TmpfsMount> tmpfs;
    std::unique_ptr<test_kit::ReadOnlyBind> read_only;
    std::unique_ptr<test_kit::ModeChange> mode;
    std::unique_ptr<test_kit::FifoPrinter> fifo;
    fs::path filler;
};

enum class Needs { nothing, mounting, plain_user };
// Where the fault strikes: while the setup writes DSET, when ENTER starts
// the label run, or while the label prints.
enum class Stage { setup_writes, label_run, printing };

struct FaultCase {
    std::string name;
    std::string program;
    Needs needs;
    Stage stage;
    std::string hint;
    std::function<bool(FaultDesk&)> cause;  // before the program starts
    std::function<bool(FaultDesk&)> put_right;
    std::chrono::milliseconds wait = 5s;  // for the error screen
    // Row 16: what the host said, if anything; "{desk}" stands for the
    // desk's folder.
    std::string detail = {};
};

// The detail line as row 16 shows it: the desk's folder put in and the whole
// fitted to the 51 columns from column 30 as the error screen fits it,
// without the blanks at its end.
std::string shown_detail(std::string detail, const FaultDesk& d)
{
    constexpr std::string_view desk_mark = "{desk}";
    if (const auto at = detail.find(desk_mark); at != std::string::npos) {
        detail.replace(at, desk_mark.size(), d.desk.string());
    }
    detail = flow::detail_line(detail);
    detail.erase(detail.find_last_not_of(' ') + 1);
    return detail;
}

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name << " in " << c.program;
}

bool mount_tmpfs(std::unique_ptr<test_kit::TmpfsMount>& owner, const fs::path& folder)
{
    owner = std::make_unique<test_kit::TmpfsMount>(folder, 64);
    return owner->mounted();
}

bool put_back_the_settings(FaultDesk& d)
{
    fs::remove(d.start / "DSET");
    write_bytes(d.start / "DSET", old_settings);
    return true;
}

const FaultCase fault_cases[] = {
    {"DsetMissing", "tagscr21", Needs::nothing, Stage::label_run, "File not found. [dset or dir]",
     [](FaultDesk& d) { return fs::remove(d.start / "DSET"); },
     [](FaultDesk& d) {
         write_bytes(d.start / "DSET", old_settings);
         return true;
     },
     5s, "DSET: No such file or directory"},
    {"DsetShort", "tagscrsl", Needs::nothing, Stage::label_run, "Be sure to use the Setup Option.",
     [](FaultDesk& d) {
         write_bytes(d.start / "DSET", "\"J SMITH\",\"a\"\r\n");
         return true;
     },
     [](FaultDesk& d) {
         write_bytes(d.start / "DSET", old_settings);
         return true;
     }},
    // Error 75 has no hint of its own: row 16 says what happened.
    {"DsetUnreadable", "tagscr21", Needs::plain_user, Stage::label_run, "",
     [](FaultDesk& d) {
         d.mode = std::make_unique<test_kit::ModeChange>(d.start / "DSET", fs::perms::none);
         return true;
     },
     [](FaultDesk& d) {
         d.mode->reset();
         return true;
     },
     5s, "DSET: Permission denied"},
    // Names that are no file: refused at once, never waited on or read for ever.
    {"DsetIsAFifo", "tagscrsl", Needs::nothing, Stage::label_run, "",
     [](FaultDesk& d) { return fs::remove(d.start / "DSET") && ::mkfifo((d.start / "DSET").c_str(), 0644) == 0; },
     put_back_the_settings, 2s, "DSET: not a regular file"},
    {"DsetLinkedToDevZero", "tagscr21", Needs::nothing, Stage::label_run, "",
     [](FaultDesk& d) {
         fs::remove(d.start / "DSET");
         fs::create_symlink("/dev/zero", d.start / "DSET");
         return true;
     },
     put_back_the_settings, 2s, "DSET: not a regular file"},
    {"FloppyMissing", "tagscrsl", Needs::nothing, Stage::label_run, "Disk drive is not ready",
     [](FaultDesk& d) {
         fs::rename(d.image(), d.desk / "out-of-the-drive.img");
         return true;
     },
     [](FaultDesk& d) {
         fs::rename(d.desk / "out-of-the-drive.img", d.image());
         return true;
     },
     5s, "{desk}/drive.img: No such file or directory"},
    {"FloppyNotFormatted", "tagscr21", Needs::nothing, Stage::label_run, "Disk media error",
     [](FaultDesk& d) {
         fs::rename(d.image(), d.desk / "formatted.img");
         write_bytes(d.image(), std::string(368640, '\xf6'));  // as it comes from the box
         return true;
     },
     [](FaultDesk& d) {
         fs::rename(d.desk / "formatted.img", d.image());
         return true;
     },
     5s, "no FAT volume"},
    // As /dev/sdb is to a user outside the disk group.
    {"FloppyUnreadable", "tagscrsl", Needs::plain_user, Stage::label_run, "Disk drive is not ready",
     [](FaultDesk& d) {
         d.mode = std::make_unique<test_kit::ModeChange>(d.image(), fs::perms::none);
         return true;
     },
     [](FaultDesk& d) {
         d.mode->reset();
         return true;
     },
     5s, "{desk}/drive.img: Permission denied"},
    {"PrinterWithNobodyReading", "tagscr21", Needs::nothing, Stage::printing, "Is your printer ready?",
     [](FaultDesk& d) {
         d.fifo = std::make_unique<test_kit::FifoPrinter>(d.desk / "lp0");
         d.printer_target = d.fifo->path().string();
         return true;
     },
     [](FaultDesk& d) {
         d.fifo->start_reading();
         return true;
     },
     5s, "{desk}/lp0: No such device or address"},
    // A printer that takes nothing, met within the time-out the program was
    // given (10 s unless told).
    {"PrinterStopped", "tagscrsl", Needs::nothing, Stage::printing, "Is your printer ready?",
     [](FaultDesk& d) {
         d.fifo = std::make_unique<test_kit::FifoPrinter>(d.desk / "lp0");
         d.printer_target = d.fifo->path().string();
         d.printer_options = " --timeout 1";
         return d.fifo->jam();
     },
     [](FaultDesk& d) {
         d.fifo->start_reading();
         return true;
     },
     5s, "{desk}/lp0: printer did not take the bytes within 1 s"},
    // The command's own complaint stands on the detail line, cut at the row's end.
    {"PrintCommandFails", "tagscrsl", Needs::nothing, Stage::printing, "Is your printer ready?",
     [](FaultDesk& d) {
         d.printout = d.desk / "spool" / "label.prn";
         d.printer_target = "|cd '" + d.desk.string() + "' && cat > spool/label.prn";
         return true;
     },
     [](FaultDesk& d) { return fs::create_directory(d.desk / "spool"); }, 5s,
     "sh: 1: cannot create spool/label.prn: Directory non"},
    {"PrintCommandMisspelt", "tagscr21", Needs::nothing, Stage::printing, "Is your printer ready?",
     [](FaultDesk& d) {
         d.printer_target = "|./lpx -d LABELS";
         return true;
     },
     [](FaultDesk& d) {
         write_bytes(d.start / "lpx", "#!/bin/sh\ncat >> " + d.printout.string() + "\n");
         fs::permissions(d.start / "lpx", fs::perms::owner_all);
         return true;
     },
     5s, "sh: 1: ./lpx: not found"},
    {"PrinterFileOnAFullDisk", "tagscr21", Needs::mounting, Stage::printing, "Disk is full",
     [](FaultDesk& d) {
         const fs::path paper = d.desk / "paper";
         fs::create_directory(paper);
         if (!mount_tmpfs(d.tmpfs, paper)) {
             return false;
         }
         d.printout = paper / "labels.prn";
         d.printer_target = d.printout.string();
         d.filler = test_kit::fill_up(paper);
         return true;
     },
     [](FaultDesk& d) { return fs::remove(d.filler); }, 5s, "labels.prn: No space left on device"},
    // A printout that has reached the file-size limit: the first write of
    // the label fails, and nothing the printout held is lost. Once what it
    // held is moved elsewhere there is room for the label.
    {"PrinterFileAtTheFileSizeLimit", "tagscrsl", Needs::nothing, Stage::printing, "Disk is full",
     [](FaultDesk& d) {
         write_bytes(d.printout, std::string(8192, 'x'));
         d.prefix = "prlimit --fsize=8192 -- ";
         return true;
     },
     [](FaultDesk& d) {
         const bool whole = file_bytes(d.printout) == std::string(8192, 'x');
         fs::resize_file(d.printout, 0);
         return whole;
     },
     5s, "labels.prn: File too large"},
    {"SetupOnAWriteProtectedDisk", "tagscrsl", Needs::mounting, Stage::setup_writes, "TS disk is write-protected",
     [](FaultDesk& d) {
         d.read_only = std::make_unique<test_kit::ReadOnlyBind>(d.start);
         return d.read_only->mounted();
     },
     [](FaultDesk& d) { return d.read_only->make_writable(); }, 5s, "DSET: Read-only file system"},
    {"SetupInAFolderNotTheOperators", "tagscr21", Needs::plain_user, Stage::setup_writes, "",
     [](FaultDesk& d) {
         using fs::perms;
         d.mode = std::make_unique<test_kit::ModeChange>(d.start, perms::owner_read | perms::owner_exec |
                                                                      perms::group_read | perms::group_exec |
                                                                      perms::others_read | perms::others_exec);
         return true;
     },
     [](FaultDesk& d) {
         d.mode->reset();
         return d.user.hand_over(d.start);
     },
     5s, "DSET: Permission denied"},
    // A DSET without write permission for its owner is a read-only file,
    // for root too: setup leaves it as it is.
    {"SetupOverAReadOnlyDset", "tagscrsl", Needs::nothing, Stage::setup_writes, "",
     [](FaultDesk& d) {
         using fs::perms;
         d.mode = std::make_unique<test_kit::ModeChange>(d.start / "DSET",
                                                         perms::owner_read | perms::group_read | perms::others_read);
         return true;
     },
     [](FaultDesk& d) {
         d.mode->reset();
         return true;
     },
     5s, "DSET: Permission denied"},
    {"SetupOnAFullDisk", "tagscr21", Needs::mounting, Stage::setup_writes, "Disk is full",
     [](FaultDesk& d) {
         if (!mount_tmpfs(d.tmpfs, d.start)) {
             return false;
         }
         write_bytes(d.start / "DSET", old_settings);
         d.filler = test_kit::fill_up(d.start);
         return true;
     },
     [](FaultDesk& d) { return fs::remove(d.filler); }, 5s, "DSET: No space left on device"},
};

class RealFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        const auto& c = GetParam();
        if (c.needs == Needs::mounting) {
            if (const auto why = test_kit::mounting_refused()) {
                GTEST_SKIP() << *why << "; the in-memory fault table covers this fault";
            }
        }
        if (c.needs == Needs::plain_user) {
            if (const auto why = test_kit::PlainUser::refused(test_kit::built_program(c.program))) {
                GTEST_SKIP() << *why << "; the in-memory fault table covers this fault";
            }
            d.prefix = d.user.prefix();
            ASSERT_TRUE(d.user.hand_over(d.desk));
        }
        ASSERT_TRUE(d.made_floppy);
    }

    [[nodiscard]] std::string command() const
    {
        return d.prefix + test_kit::built_program(GetParam().program).string() + " --drive-a '" + d.image().string() +
               "' --printer '" + d.printer_target + "'" + d.printer_options;
    }

    FaultDesk d;
    std::unique_ptr<test_kit::ProgramTerminal> terminal;  // goes before the desk is cleared
};

TEST_P(RealFault, ErrorScreenThenThePromptThenTheSameFloppyOnceItIsPutRight)
{
    const auto& c = GetParam();
    ASSERT_TRUE(c.cause(d)) << "the fault could not be made";
    terminal = std::make_unique<test_kit::ProgramTerminal>(command(), d.start);
    auto& t = *terminal;

    switch (c.stage) {
    case Stage::setup_writes: ASSERT_TRUE(t.setup("NEW OWNER", "b", "I")); break;
    case Stage::label_run:
    case Stage::printing:
        ASSERT_TRUE(t.skip_setup());
        ASSERT_TRUE(t.choose_sort("N"));
        ASSERT_TRUE(t.shows_label_or_exit_prompt());
        if (c.stage == Stage::label_run) {
            t.session().keys("Enter");
        } else {
            ASSERT_TRUE(t.start_label());
            t.session().text(std::string(disk_name));
            t.session().keys("Enter");
        }
        break;
    }
    ASSERT_TRUE(t.wait_for("ERROR CONDITION", c.wait));
    EXPECT_TRUE(t.shows_error_screen(c.hint, shown_detail(c.detail, d)));
    if (c.stage == Stage::setup_writes) {
        EXPECT_EQ(file_bytes(d.start / "DSET"), old_settings) << "the old settings are kept";
        EXPECT_TRUE(test_kit::temporaries_of(d.start, "DSET").empty());
    }

    ASSERT_TRUE(c.put_right(d)) << "the fault could not be put right";
    t.session().keys("Space");
    if (c.stage == Stage::setup_writes) {
        // The run goes on to the sort choice it has not made yet.
        ASSERT_TRUE(t.choose_sort("N"));
    } else {
        ASSERT_TRUE(t.wait_for("label a disk:"));
    }
    EXPECT_TRUE(t.shows_label_or_exit_prompt());

    ASSERT_TRUE(t.start_label());
    EXPECT_EQ(t.session().rows()[0], "LEDGER  BAK  LEDGER  DAT");
    // After a printing fault a leading blank reuses the name typed before.
    ASSERT_TRUE(t.name_disk(c.stage == Stage::printing ? " " : std::string(disk_name)));
    const std::string end = epson_label_end(c.program);
    const std::string printed = d.printed(end);
    const auto title = printed.rfind(std::string(disk_name) + "\r\n");
    ASSERT_NE(title, std::string::npos) << "no label was printed";
    EXPECT_NE(printed.find("J SMITH\r\n", title), std::string::npos) << "with the owner of the old settings";
    EXPECT_TRUE(printed.ends_with(end)) << "the label is whole";
    EXPECT_TRUE(t.leave());
}

INSTANTIATE_TEST_SUITE_P(Table, RealFault, ::testing::ValuesIn(fault_cases),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
