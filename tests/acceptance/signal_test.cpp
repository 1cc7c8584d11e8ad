// The programs cut short: SIGINT, SIGTERM and SIGHUP at every screen and
// while a label is printing end the program by that signal with the
// terminal put back and no file left half-written; SIGKILL or SIGTERM at a
// random moment of the setup's last ENTER leaves DSET whole, either the old
// settings or the new; SIGKILL right after a label leaves the whole label in
// the printer file.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_kit::file_bytes;
using test_kit::ProgramTerminal;
using test_kit::write_bytes;

constexpr std::string_view old_settings = "\"OLD OWNER\",\"a\",\"E\"\r\n";
constexpr std::string_view new_settings = "\"NEW OWNER\",\"b\",\"I\"\r\n";

class SignalDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        write_bytes(at("DSET"), old_settings);
        ASSERT_TRUE(test_kit::make_floppy(at("drive.img"), "360", "", {{"TAXES.WKS", "1988"}}));
    }
    [[nodiscard]] fs::path at(const std::string& name) const { return folder.path() / name; }

    // The files of the start folder that were not there before the run, bar
    // the ones a run may leave.
    [[nodiscard]] std::set<std::string> strays(const std::set<std::string>& allowed) const
    {
        std::set<std::string> found;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            const std::string name = file.path().filename().string();
            if (!allowed.contains(name)) {
                found.insert(name);
            }
        }
        return found;
    }

    test_kit::TempFolder folder;
};

struct Signal {
    int number;
    const char* name;
};

constexpr Signal sigint{SIGINT, "INT"};
constexpr Signal sigterm{SIGTERM, "TERM"};
constexpr Signal sighup{SIGHUP, "HUP"};
constexpr Signal sigkill{SIGKILL, "KILL"};

void PrintTo(const Signal& s, std::ostream* out)
{
    *out << "SIG" << s.name;
}

// The shell's status of a program ended by the signal.
int status_of(const Signal& s)
{
    return 128 + s.number;
}

::testing::AssertionResult send(ProgramTerminal& t, const Signal& s)
{
    const int pid = t.session().program_pid();
    if (pid <= 0 || ::kill(pid, s.number) != 0) {
        return ::testing::AssertionFailure() << "no program to send SIG" << s.name << " to";
    }
    return ::testing::AssertionSuccess();
}

// ---- every screen, and printing ---------------------------------------------

enum class Stage {
    first_screen,
    owner_name,
    drive_question,
    printer_question,
    sort_choice,
    label_or_exit,
    disk_name,
    error_screen,
    printing,
};

struct StageCase {
    std::string name;
    Stage stage;
};

void PrintTo(const StageCase& c, std::ostream* out)
{
    *out << c.name;
}

using SignalParam = std::tuple<std::string, StageCase, Signal>;

class SignalAtAScreen : public SignalDesk, public ::testing::WithParamInterface<SignalParam> {
protected:
    // Takes the run to the stage; typed answers are left half done.
    ::testing::AssertionResult reach(ProgramTerminal& t, Stage stage)
    {
        auto& s = t.session();
        if (stage == Stage::first_screen) {
            return t.wait_for("Press <S> Key for Setup Routine");
        }
        if (stage <= Stage::printer_question) {
            if (auto shown = t.wait_for("Press <S> Key for Setup Routine"); !shown) {
                return shown;
            }
            s.keys("S");
            if (auto shown = t.wait_for("ENTER YOUR NAME:"); !shown) {
                return shown;
            }
            s.text(stage == Stage::owner_name ? "HALF A NA" : "NEW OWNER");
            if (stage == Stage::owner_name) {
                return t.wait_for("HALF A NA");
            }
            s.keys("Enter");
            if (auto shown = t.wait_for("WHICH DRIVE WILL YOU USE"); !shown) {
                return shown;
            }
            if (stage == Stage::drive_question) {
                return ::testing::AssertionSuccess();
            }
            s.keys("b Enter");
            if (auto shown = t.wait_for("<I>BM PRINTER"); !shown) {
                return shown;
            }
            s.text("I");
            return t.wait_for("<I>BM PRINTER ? I");
        }
        if (auto skipped = t.skip_setup(); !skipped) {
            return skipped;
        }
        if (stage == Stage::sort_choice) {
            return t.wait_for("Or Don't sort <D>:");
        }
        if (auto chosen = t.choose_sort("N"); !chosen) {
            return chosen;
        }
        switch (stage) {
        case Stage::label_or_exit: return ::testing::AssertionSuccess();
        case Stage::disk_name:
            if (auto started = t.start_label(); !started) {
                return started;
            }
            s.text("HALF A DISK NA");
            return t.wait_for("HALF A DISK NA");
        case Stage::error_screen:
            fs::remove(at("drive.img"));
            s.keys("Enter");
            return t.wait_for("Press Space Bar to Continue");
        case Stage::printing:
            if (auto started = t.start_label(); !started) {
                return started;
            }
            s.text("TAX RETURNS");
            s.keys("Enter");
            return t.wait_for("PRINTING A LABEL");
        default: return ::testing::AssertionFailure() << "no way to that stage";
        }
    }
};

TEST_P(SignalAtAScreen, EndsTheProgramWithTheTerminalPutBackAndNoFileHalfWritten)
{
    const auto& [program, stage, sig] = GetParam();
    // The print command takes its time, so that the signal comes while the
    // label is being printed.
    ProgramTerminal t(
        test_kit::built_program(program).string() + " --drive-a drive.img --printer '|sleep 2; cat > queued.prn'",
        folder.path());
    ASSERT_TRUE(reach(t, stage.stage));
    ASSERT_TRUE(send(t, sig));
    EXPECT_EQ(t.session().wait_for_exit(), status_of(sig));
    EXPECT_TRUE(t.terminal_put_back());
    EXPECT_EQ(file_bytes(at("DSET")), old_settings);
    EXPECT_EQ(strays({"DSET", "drive.img", "queued.prn", ".exit-status"}), std::set<std::string>{});
}

const StageCase stages[] = {
    {"FirstScreen", Stage::first_screen},
    {"OwnerName", Stage::owner_name},
    {"DriveQuestion", Stage::drive_question},
    {"PrinterQuestion", Stage::printer_question},
    {"SortChoice", Stage::sort_choice},
    {"LabelOrExit", Stage::label_or_exit},
    {"DiskName", Stage::disk_name},
    {"ErrorScreen", Stage::error_screen},
    {"Printing", Stage::printing},
};

INSTANTIATE_TEST_SUITE_P(Stages, SignalAtAScreen,
                         ::testing::Combine(::testing::Values("tagscr21", "tagscrsl"), ::testing::ValuesIn(stages),
                                            ::testing::Values(sigint, sigterm, sighup)),
                         [](const auto& test_info) {
                             return std::get<0>(test_info.param) + "_" + std::get<1>(test_info.param).name + "_" +
                                    std::get<2>(test_info.param).name;
                         });

// ---- every other signal that ends a process --------------------------------

// The signals whose default action ends the process, other than the three
// above and the two that cannot be caught.
const Signal ending_signals[] = {
    {SIGUSR1, "USR1"},   {SIGUSR2, "USR2"},     {SIGALRM, "ALRM"},     {SIGPIPE, "PIPE"}, {SIGXCPU, "XCPU"},
    {SIGTRAP, "TRAP"},   {SIGSYS, "SYS"},       {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"}, {SIGQUIT, "QUIT"},
    {SIGABRT, "ABRT"},   {SIGSTKFLT, "STKFLT"}, {SIGPWR, "PWR"},       {SIGPOLL, "POLL"}, {SIGSEGV, "SEGV"},
    {SIGRTMIN, "RTMIN"}, {SIGRTMAX, "RTMAX"},
};

class EndingSignal : public SignalDesk, public ::testing::WithParamInterface<Signal> {};

TEST_P(EndingSignal, EndsTheProgramByThatSignalWithTheTerminalPutBack)
{
    const Signal sig = GetParam();
    // No core file from the signals that leave one.
    ProgramTerminal t("prlimit --core=0 -- " + test_kit::built_program("tagscr21").string() + " --drive-a drive.img",
                      folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("N"));
    ASSERT_TRUE(t.start_label());
    t.session().text("HALF A DISK NA");
    ASSERT_TRUE(t.wait_for("HALF A DISK NA"));
    ASSERT_TRUE(send(t, sig));
    EXPECT_EQ(t.session().wait_for_exit(), status_of(sig));
    EXPECT_TRUE(t.terminal_put_back());
    EXPECT_EQ(strays({"DSET", "drive.img", ".exit-status"}), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(ending_signals),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A file-size limit is met by the write that fails, not by a signal.
TEST_F(SignalDesk, FileSizeSignalIsIgnored)
{
    ProgramTerminal t(test_kit::built_program("tagscrsl").string() + " --drive-a drive.img", folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("N"));
    ASSERT_TRUE(send(t, {SIGXFSZ, "XFSZ"}));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("XX"));
    EXPECT_TRUE(t.leave());
}

// ---- a kill while the setup writes DSET --------------------------------------

using KillParam = std::tuple<std::string, Signal>;

// Wakes when anything in a folder is opened, created, written or renamed.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_ATTRIB);
        }
    }
    ~FolderWatch()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // True when something happened within the time-out.
    bool wait(std::chrono::milliseconds time_out) const
    {
        pollfd ready{fd_, POLLIN, 0};
        return fd_ >= 0 && ::poll(&ready, 1, static_cast<int>(time_out.count())) > 0;
    }

private:
    int fd_;
};

using KillParam = std::tuple<std::string, Signal>;

class KillDuringTheSetupWrite : public SignalDesk, public ::testing::WithParamInterface<KillParam> {};

TEST_P(KillDuringTheSetupWrite, LeavesTheOldSettingsOrTheNewNeverPartOfEither)
{
    const auto& [program, sig] = GetParam();
    constexpr int rounds = 16;
    // Seeded from the test's name: the same moments on every run.
    std::mt19937 random(static_cast<std::uint32_t>(
        std::hash<std::string>{}(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::uniform_int_distribution<int> after_the_key_us(0, 3000);
    std::uniform_int_distribution<int> into_the_write_us(0, 400);
    if (sig.number == SIGKILL) {
        // What an earlier version's kill may have left; the setup clears it.
        write_bytes(at(".DSET.new"), "\"STALE\",\"a\"");
    }
    int kept_old = 0;
    int took_new = 0;
    int left_new_file = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        write_bytes(at("DSET"), old_settings);
        // Every other round aims at the write itself, which takes well under
        // a millisecond: the kill comes soon after the program first touches
        // the folder. The others kill at any moment after the key.
        const bool aim_at_the_write = round % 2 == 1;
        ProgramTerminal t(test_kit::built_program(program).string(), folder.path());
        auto& s = t.session();
        ASSERT_TRUE(t.wait_for("Press <S> Key for Setup Routine"));
        s.keys("S");
        ASSERT_TRUE(t.wait_for("ENTER YOUR NAME:"));
        s.text("NEW OWNER");
        s.keys("Enter");
        ASSERT_TRUE(t.wait_for("WHICH DRIVE WILL YOU USE"));
        s.keys("b Enter");
        ASSERT_TRUE(t.wait_for("<I>BM PRINTER"));
        s.text("I");
        ASSERT_TRUE(t.wait_for("<I>BM PRINTER ? I"));
        const int pid = s.program_pid();
        ASSERT_GT(pid, 0);
        const FolderWatch watch(folder.path());
        s.keys("Enter");
        if (aim_at_the_write) {
            watch.wait(1s);
            std::this_thread::sleep_for(std::chrono::microseconds(into_the_write_us(random)));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(after_the_key_us(random)));
        }
        ASSERT_EQ(::kill(pid, sig.number), 0);
        ASSERT_EQ(s.wait_for_exit(), status_of(sig));

        const std::string settings = file_bytes(at("DSET"));
        ASSERT_TRUE(settings == old_settings || settings == new_settings)
            << "DSET holds " << ::testing::PrintToString(settings);
        (settings == old_settings ? kept_old : took_new) += 1;
        const auto left = test_kit::temporaries_of(folder.path(), "DSET");
        if (sig.number == SIGKILL) {
            // The next setup clears what an earlier kill left: never more
            // than the last kill's new file.
            EXPECT_LE(left.size(), 1U) << ::testing::PrintToString(left);
            left_new_file += left.empty() ? 0 : 1;
        } else {
            // Only a kill that cannot be caught may leave the new file behind.
            EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
            EXPECT_TRUE(t.terminal_put_back());
        }
    }
    // How the kills fell, for whoever reads the test report.
    RecordProperty("kept_old", kept_old);
    RecordProperty("took_new", took_new);
    RecordProperty("left_new_file", left_new_file);
}

INSTANTIATE_TEST_SUITE_P(Signals, KillDuringTheSetupWrite,
                         ::testing::Combine(::testing::Values("tagscr21", "tagscrsl"),
                                            ::testing::Values(sigkill, sigterm)),
                         [](const auto& test_info) {
                             return std::get<0>(test_info.param) + "_" + std::get<1>(test_info.param).name;
                         });

// ---- a kill right after a label --------------------------------------------

class KillAfterALabel : public SignalDesk, public ::testing::WithParamInterface<std::string> {};

TEST_P(KillAfterALabel, ThePrinterFileHoldsTheWholeLabel)
{
    const std::string program = test_kit::built_program(GetParam()).string();
    // The label as a run that ends well prints it.
    const fs::path calm = at("calm");
    fs::create_directory(calm);
    write_bytes(calm / "DSET", old_settings);
    {
        ProgramTerminal t(program + " --drive-a '" + at("drive.img").string() + "' --printer labels.prn", calm);
        ASSERT_TRUE(t.skip_setup());
        ASSERT_TRUE(t.choose_sort("N"));
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk("TAX RETURNS"));
        ASSERT_TRUE(t.leave());
    }
    const std::string whole_label = file_bytes(calm / "labels.prn");
    ASSERT_NE(whole_label.find("TAX RETURNS\r\n"), std::string::npos);

    // A stale new settings file from an earlier kill is not what is read.
    write_bytes(at(".DSET.new"), "\"STALE\",\"b\",\"I\"\r\n");
    ProgramTerminal t(program + " --drive-a drive.img --printer labels.prn", folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("N"));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("TAX RETURNS"));
    ASSERT_TRUE(send(t, sigkill));
    ASSERT_EQ(t.session().wait_for_exit(), status_of(sigkill));
    const std::string printed = file_bytes(at("labels.prn"));
    EXPECT_EQ(printed, whole_label);
    EXPECT_EQ(printed.find("STALE"), std::string::npos);
    EXPECT_EQ(file_bytes(at("DSET")), old_settings);
}

INSTANTIATE_TEST_SUITE_P(Programs, KillAfterALabel, ::testing::Values("tagscr21", "tagscrsl"), test_kit::ParamName());

}  // namespace
