// LPT1 handed to a print command, one run of the command per label.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "host/printer/printer_target.hpp"
#include "host/system/unique_fd.hpp"
#include "tests/host/printer/printer_test_folder.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/shell_quote.hpp"

namespace {

using machine::DeviceFault;
using printer_test::bytes_of;
using printer_test::file_text;

using test_kit::shell_quoted;

// Used with commands that hang on purpose; the expected details spell it as 0.2 s, so the two
// change together.
constexpr auto short_time_out = std::chrono::milliseconds(200);
constexpr auto generous_time_out = std::chrono::seconds(10);
// Far more than the 64 KiB a Linux pipe holds by default, so a send of this size can finish only
// if the command reads along.
constexpr std::size_t more_than_a_pipe_holds = 4 * 1024 * 1024;

class QueuePrinterTest : public testing::Test {
protected:
    // The leading bar makes the target a print command rather than a file name.
    std::unique_ptr<machine::PrinterPort> queue(const std::string& command,
                                                std::chrono::milliseconds time_out = generous_time_out)
    {
        return host::make_printer_port("|" + command, folder.path(), time_out);
    }

    // The command, first noting the shell's process number for the test.
    std::string noting_pid(const std::string& command) const
    {
        // The number is written before the command starts. It stays valid for a command begun with
        // exec, since that replaces the shell and keeps its process number.
        return "echo $$ > " + shell_quoted(pid_file) + "; " + command;
    }

    [[nodiscard]] pid_t noted_pid() const
    {
        // The shell creates the file empty before echo fills it, so the wait is for a file with
        // content; an empty one would make stoi throw. The wait gives up after about 1000 * 10 ms
        // = 10 s.
        EXPECT_TRUE(printer_test::wait_for_file(pid_file));
        return static_cast<pid_t>(std::stoi(file_text(pid_file)));
    }

    // Must stay ahead of out and pid_file: they are built from it, and members are initialised in
    // the order they are declared.
    printer_test::TestFolder folder;
    std::filesystem::path out = folder / "out";
    std::filesystem::path pid_file = folder / "pid";
};

TEST_F(QueuePrinterTest, CommandGetsExactlyTheLabelsBytes)
{
    // The 64 * 256 = 16384 bytes go over in two pieces, 7 bytes and then the rest, to show that a
    // job may be sent in parts and still reach one command in order.
    const auto bytes = printer_test::every_byte_value(64);
    const auto printer = queue("cat > " + shell_quoted(out));
    const std::span<const std::uint8_t> all(bytes);
    ASSERT_EQ(printer->send(all.first(7)), DeviceFault::none);
    ASSERT_EQ(printer->send(all.subspan(7)), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(printer_test::file_bytes(out), bytes);
}

TEST_F(QueuePrinterTest, CommandRunsInTheStartFolder)
{
    const auto printer = queue("cat > relative.prn");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(folder / "relative.prn"), "label");
}

TEST_F(QueuePrinterTest, EachLabelRunsTheCommandOnceAndIsDoneAtItsEnd)
{
    // The word run is written only after cat has met the end of its input, and the files are read
    // right after end_job, so end_job must both close the pipe and wait for the command.
    const auto printer = queue("cat >> " + shell_quoted(out) + " && echo run >> " + shell_quoted(folder / "runs"));
    ASSERT_EQ(printer->send(bytes_of("first ")), DeviceFault::none);
    ASSERT_EQ(printer->send(bytes_of("label|")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(out), "first label|");
    ASSERT_EQ(printer->send(bytes_of("second label|")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(out), "first label|second label|");
    EXPECT_EQ(file_text(folder / "runs"), "run\nrun\n");
}

TEST_F(QueuePrinterTest, NoCommandRunsForAJobWithoutBytes)
{
    // This command would leave its file without reading any input, so a missing file shows that it
    // was not started.
    const auto printer = queue("echo run > " + shell_quoted(folder / "runs"));
    EXPECT_EQ(printer->send({}), DeviceFault::none);
    EXPECT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_FALSE(std::filesystem::exists(folder / "runs"));
}

TEST_F(QueuePrinterTest, CommandOutputStaysOffTheProgramsScreen)
{
    const auto captured = folder / "screen";
    const host::UniqueFd screen(::open(captured.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(screen.valid());
    // Keeps the real screen so that it can be put back; the close-on-exec flag keeps these copies
    // out of the command.
    const host::UniqueFd saved_out(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
    const host::UniqueFd saved_err(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    ::dup2(screen.get(), STDOUT_FILENO);
    ::dup2(screen.get(), STDERR_FILENO);
    const auto printer = queue("echo noise; echo more noise >&2; cat > /dev/null");
    // The results are held until the screen is back, because a failure message printed now would
    // go into the captured file.
    const DeviceFault sent = printer->send(bytes_of("label"));
    const DeviceFault ended = printer->end_job();
    ::dup2(saved_out.get(), STDOUT_FILENO);
    ::dup2(saved_err.get(), STDERR_FILENO);
    EXPECT_EQ(sent, DeviceFault::none);
    EXPECT_EQ(ended, DeviceFault::none);
    EXPECT_EQ(file_text(captured), "");
}

TEST_F(QueuePrinterTest, CommandInheritsNoOtherDescriptor)
{
    // Opened without O_CLOEXEC, so the command would inherit the descriptor unless the port sees
    // to it that it is closed.
    const host::UniqueFd open_file(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(open_file.valid());
    const std::string descriptor = "/proc/$$/fd/" + std::to_string(open_file.get());
    const auto printer = queue("if [ -e " + descriptor + " ]; then echo inherited; else echo closed; fi > " +
                               shell_quoted(out) + "; cat > /dev/null");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(out), "closed\n");
}

// The programs ignore SIGXFSZ; a print command that writes past the
// file-size limit ends by it as it would when started from the shell.
TEST_F(QueuePrinterTest, CommandGetsTheSignalThatTheProgramsIgnore)
{
    struct IgnoredFileSizeSignal {
        IgnoredFileSizeSignal() : before(::signal(SIGXFSZ, SIG_IGN)) {}
        // Puts the old setting back even when an ASSERT leaves the test early.
        ~IgnoredFileSizeSignal() { ::signal(SIGXFSZ, before); }
        IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
        IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;
        sighandler_t before;
    } ignored;
    // An ignored signal stays ignored across exec, so the port has to reset it for the command,
    // which here reports its own mask.
    const auto printer =
        queue("sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > " + shell_quoted(out) + "; cat > /dev/null");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    // SigIgn is a hexadecimal mask with signal n at bit n - 1. SIGXFSZ is 25 on x86 Linux, so
    // there bit 24 is tested.
    const std::uint64_t ignored_mask = std::stoull(file_text(out), nullptr, 16);
    EXPECT_EQ(ignored_mask & (std::uint64_t{1} << (SIGXFSZ - 1)), 0u);
}

struct FailingCommand {
    const char* what;
    const char* command;
    std::size_t label_size;
    std::chrono::milliseconds time_out;
    DeviceFault fault;
    const char* detail;  // for the error screen: the command's last word, or how it failed
};

void PrintTo(const FailingCommand& c, std::ostream* os)
{
    *os << c.what;
}

class FailingQueueTest : public QueuePrinterTest, public testing::WithParamInterface<FailingCommand> {};

// The fault shows at the send or at the end of the label, whichever the
// command's timing gives; what counts is the first one.
TEST_P(FailingQueueTest, ReportsTheFirstFaultOfTheLabel)
{
    const FailingCommand& c = GetParam();
    const auto printer = queue(c.command, c.time_out);
    const std::vector<std::uint8_t> label(c.label_size, 'x');
    DeviceFault fault = printer->send(label);
    // After a failed send the job is not ended here, so a later result cannot hide the first
    // fault.
    if (fault == DeviceFault::none) {
        fault = printer->end_job();
    }
    EXPECT_EQ(fault, c.fault) << c.what;
    EXPECT_EQ(printer->fault_detail(), c.detail) << c.what;
}

// The last line of error output becomes the detail, with the spaces around it removed; without
// such output the detail is the command and how it failed. Labels of 100 bytes fit in the pipe
// whether or not the command reads, while the 4 MiB ones need a reader to get through. The text
// expected for a command that cannot start is dash's wording, so that row needs dash as sh.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailingQueueTest,
    testing::Values(FailingCommand{"exits 1", "cat > /dev/null; exit 1", 100, generous_time_out,
                                   DeviceFault::write_fault, "cat > /dev/null; exit 1: exit status 1"},
                    FailingCommand{"says why", "cat > /dev/null; echo 'lp: first' >&2; echo ' lp: last  ' >&2; exit 1",
                                   100, generous_time_out, DeviceFault::write_fault, "lp: last"},
                    FailingCommand{"cannot start", "/nonexistent/cmd", 100, generous_time_out, DeviceFault::write_fault,
                                   "sh: 1: /nonexistent/cmd: not found"},
                    FailingCommand{"dies by a signal", "cat > /dev/null; kill -KILL $$", 100, generous_time_out,
                                   DeviceFault::write_fault, "cat > /dev/null; kill -KILL $$: killed by signal 9"},
                    FailingCommand{"closes its input early", "true", more_than_a_pipe_holds, generous_time_out,
                                   DeviceFault::write_fault, "true: stopped reading the label"},
                    FailingCommand{"stops reading", "exec sleep 30", more_than_a_pipe_holds, short_time_out,
                                   DeviceFault::printer_not_ready, "exec sleep 30: took nothing for 0.2 s"},
                    FailingCommand{"never finishes", "cat > /dev/null; exec sleep 30", 100, short_time_out,
                                   DeviceFault::printer_not_ready,
                                   "cat > /dev/null; exec sleep 30: did not finish within 0.2 s"},
                    FailingCommand{"no command", "  ", 100, generous_time_out, DeviceFault::unknown_unit, ""}),
    test_kit::CaseName());

// A command with much to say on its error output before it reads its input
// is not held up by a full pipe, and its last line is what is kept.
TEST_F(QueuePrinterTest, LongErrorOutputNeitherBlocksNorHidesTheLastLine)
{
    // The command writes a million bytes of errors before it reads, while the send fills its input
    // pipe. The port must therefore drain the one while it feeds the other, or each side would
    // wait for the other. The bare echo ends the long line, so that the message stands on a line
    // of its own.
    const auto printer = queue(
        "head -c 1000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo 'queue: full' >&2; "
        "cat > /dev/null; exit 2");
    DeviceFault fault = printer->send(std::vector<std::uint8_t>(more_than_a_pipe_holds, 'x'));
    if (fault == DeviceFault::none) {
        fault = printer->end_job();
    }
    EXPECT_EQ(fault, DeviceFault::write_fault);
    EXPECT_EQ(printer->fault_detail(), "queue: full");
}

TEST_F(QueuePrinterTest, ALabelThatPrintsLeavesNoDetailOfAnEarlierFault)
{
    // The command fails while this file is missing and creates it, so the first run fails and the
    // second succeeds. The second still writes to its error output, which must not become a detail
    // since the run ended well.
    const auto flag = folder / "failed-once";
    const auto printer = queue("cat > /dev/null; if [ ! -e " + shell_quoted(flag) + " ]; then touch " +
                               shell_quoted(flag) + "; echo 'lp: busy' >&2; exit 1; fi; echo 'lp: warning only' >&2");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    EXPECT_EQ(printer->end_job(), DeviceFault::write_fault);
    EXPECT_EQ(printer->fault_detail(), "lp: busy");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    EXPECT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(printer->fault_detail(), "");
}

TEST_F(QueuePrinterTest, LabelAfterAFailedOneRunsTheCommandAfresh)
{
    const auto flag = folder / "fail-once";
    std::ofstream(flag) << "x";
    // The first run removes the flag and ends with status 0 without reading, so the fault comes
    // from the unread label and not from the exit status. No end_job follows it: the next send has
    // to start a new run by itself.
    const auto printer = queue("if [ -e " + shell_quoted(flag) + " ]; then rm " + shell_quoted(flag) +
                               "; exit 0; fi; cat > " + shell_quoted(out));
    EXPECT_EQ(printer->send(std::vector<std::uint8_t>(more_than_a_pipe_holds, 'x')), DeviceFault::write_fault);
    ASSERT_EQ(printer->send(bytes_of("next label")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(out), "next label");
}

struct AbandonedJob {
    const char* what;
    const char* command;
    std::size_t rest_of_label;  // sent after the command started; 0: none
    std::chrono::milliseconds time_out;
};

void PrintTo(const AbandonedJob& c, std::ostream* os)
{
    *os << c.what;
}

class AbandonedJobTest : public QueuePrinterTest, public testing::WithParamInterface<AbandonedJob> {};

TEST_P(AbandonedJobTest, LeavesNoZombieBehind)
{
    const AbandonedJob& c = GetParam();
    auto printer = queue(noting_pid(c.command), c.time_out);
    // One byte without an end_job is enough to start the command, so the job is still open when
    // the process number is read.
    ASSERT_EQ(printer->send(bytes_of("x")), DeviceFault::none);
    const pid_t pid = noted_pid();
    if (c.rest_of_label > 0) {
        // The remainder fails either way: a command that hangs runs into the time-out, and one
        // that has ended leaves a pipe without a reader.
        EXPECT_NE(printer->send(std::vector<std::uint8_t>(c.rest_of_label, 'x')), DeviceFault::none);
    }
    // Destroying the port in mid-job must leave the command ended and waited for. The check
    // follows with no grace period, and a zombie would still be found as a child.
    printer.reset();
    EXPECT_TRUE(printer_test::reaped(pid)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, AbandonedJobTest,
    testing::Values(AbandonedJob{"port closed mid-label", "exec cat > /dev/null", 0, generous_time_out},
                    AbandonedJob{"port closed while the command hangs", "exec sleep 30", 0, short_time_out},
                    AbandonedJob{"command stopped reading", "exec sleep 30", more_than_a_pipe_holds, short_time_out},
                    AbandonedJob{"command closed its input", "head -c 1 > /dev/null", more_than_a_pipe_holds,
                                 generous_time_out}),
    test_kit::CaseName());

TEST_F(QueuePrinterTest, HangingCommandIsStoppedWithWhatItStarted)
{
    // The sleep is started by the shell, so it is not the test's own child and waitpid could not
    // tell of it; that is why stopped looks into /proc. The shell's wait keeps the job open until
    // the time-out, and then the port has to end the sleep too, not the shell alone.
    auto printer = queue("sleep 30 & echo $! > " + shell_quoted(pid_file) + "; wait", short_time_out);
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    const pid_t started = noted_pid();
    EXPECT_EQ(printer->end_job(), DeviceFault::printer_not_ready);
    EXPECT_TRUE(printer_test::stopped(started));
}

}  // namespace
