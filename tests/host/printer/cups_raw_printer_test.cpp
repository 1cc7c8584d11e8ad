// LPT1 handed to a CUPS queue as raw jobs, against a scheduler of the test's
// own: the bytes arrive exactly, one job a label, and every way a queue can
// refuse a label gives its fault with CUPS's words for the detail line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/printer/cups_faults.hpp"
#include "host/printer/cups_queue.hpp"
#include "host/printer/cups_raw_printer_port.hpp"
#include "host/printer/printer_target.hpp"
#include "host/system/unique_fd.hpp"
#include "tests/host/printer/printer_test_folder.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/cups_server.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using machine::DeviceFault;
using printer_test::bytes_of;
using namespace std::chrono_literals;

// The scheduler is shared, so queues and their jobs outlive a test. Each test therefore uses queue
// names of its own, and where jobs are picked by index it counts from those already there.
class CupsRawPrinterTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why_not;
        cups = test_kit::CupsServer::shared(why_not);
        // Only a machine without CUPS skips. Where CUPS is installed but the scheduler did not
        // come up, the assertion below fails the test, so a broken set-up is not mistaken for a
        // missing one.
        if (cups == nullptr && !test_kit::CupsServer::installed()) {
            GTEST_SKIP() << why_not;
        }
        ASSERT_NE(cups, nullptr) << why_not;
    }

    static std::unique_ptr<machine::PrinterPort> port(const std::string& target)
    {
        return host::make_printer_port(target, std::filesystem::temp_directory_path(), 5s);
    }

    // Prints one label; the first fault of it.
    static DeviceFault print(machine::PrinterPort& printer, const std::vector<std::uint8_t>& label)
    {
        // The label goes out in two halves, so a port that made a job of each send would be found
        // out. A label of one byte gives an empty first half, which must do no harm. After a fault
        // nothing more is sent and end_job is not called.
        const std::span<const std::uint8_t> all(label);
        DeviceFault fault = printer.send(all.first(label.size() / 2));
        if (fault == DeviceFault::none) {
            fault = printer.send(all.subspan(label.size() / 2));
        }
        return fault != DeviceFault::none ? fault : printer.end_job();
    }

    // Borrowed from the shared server; no test deletes it.
    test_kit::CupsServer* cups = nullptr;
};

TEST_F(CupsRawPrinterTest, EachLabelIsOneJobOfExactlyItsBytes)
{
    ASSERT_TRUE(cups->add_raw_queue("RAWQ"));
    // Jobs of this test start at this index, so jobs[before] is its first label whatever the queue
    // kept earlier.
    const auto before = cups->kept_jobs("RAWQ").size();
    const auto printer = port("cups-raw:RAWQ");
    const auto first = printer_test::every_byte_value(8);
    // Escape, carriage return, line feed and form feed are bytes that a text filter would be
    // likely to change or drop.
    const auto second = bytes_of("\x1b@second label\r\n\x0c");
    ASSERT_EQ(print(*printer, first), DeviceFault::none) << printer->fault_detail();
    ASSERT_EQ(print(*printer, second), DeviceFault::none) << printer->fault_detail();
    // Handing a job over does not mean it has been printed, so the kept files may be read only
    // after this wait.
    ASSERT_TRUE(cups->wait_for_jobs("RAWQ", before + 2)) << cups->log();
    const auto jobs = cups->kept_jobs("RAWQ");
    EXPECT_EQ(printer_test::file_bytes(jobs[before]), first);
    EXPECT_EQ(printer_test::file_bytes(jobs[before + 1]), second);
}

// lpstat lists each job by the name of its label, made UTF-8 from code
// page 437; the bytes printed stay the label's.
TEST_F(CupsRawPrinterTest, EachJobIsTitledWithTheNameOfItsLabel)
{
    ASSERT_TRUE(cups->add_raw_queue("TITLEQ"));
    // Both kinds of target go to the same raw queue, and titles must come out alike for each. The
    // count is taken anew in each round, because the first round leaves three jobs behind.
    for (const std::string target : {"cups-raw:TITLEQ", "cups:TITLEQ"}) {
        const auto before = cups->kept_jobs("TITLEQ").size();
        const auto printer = port(target);
        printer->name_job("LEDGERS (tagscr21)");
        ASSERT_EQ(print(*printer, bytes_of("first")), DeviceFault::none) << printer->fault_detail();
        ASSERT_EQ(print(*printer, bytes_of("again")), DeviceFault::none) << printer->fault_detail();
        // The name is in code page 437: 9Ah is a U with two dots and DBh a full block, and both
        // have a Unicode character. The control byte 07h becomes a question mark. Only the title
        // is converted, not the label.
        printer->name_job(
            "M\x9a"
            "LLER\x07\xdb (tagscrsl)");
        ASSERT_EQ(print(*printer, bytes_of("third")), DeviceFault::none) << printer->fault_detail();
        ASSERT_TRUE(cups->wait_for_jobs("TITLEQ", before + 3)) << cups->log();
        const auto jobs = cups->kept_jobs("TITLEQ");
        EXPECT_EQ(cups->job_title(jobs[before]), "LEDGERS (tagscr21)") << target;
        EXPECT_EQ(cups->job_title(jobs[before + 1]), "LEDGERS (tagscr21)") << target << ": the name holds";
        EXPECT_EQ(cups->job_title(jobs[before + 2]), "M\u00dcLLER?\u2588 (tagscrsl)") << target;
        EXPECT_EQ(printer_test::file_bytes(jobs[before + 2]), bytes_of("third")) << target;
    }
    // A new port starts without a name, so the last title given to the queue above does not carry
    // over and the stock title is used.
    const auto before = cups->kept_jobs("TITLEQ").size();
    ASSERT_EQ(print(*port("cups-raw:TITLEQ"), bytes_of("unnamed")), DeviceFault::none);
    ASSERT_TRUE(cups->wait_for_jobs("TITLEQ", before + 1)) << cups->log();
    EXPECT_EQ(cups->job_title(cups->kept_jobs("TITLEQ").back()), "disk label");
}

TEST_F(CupsRawPrinterTest, TheDefaultDestinationIsUsedWhenNoQueueIsNamed)
{
    ASSERT_TRUE(cups->add_raw_queue("DEFQ"));
    // This sets the default of the shared scheduler and nothing here takes it back, so a test that
    // needs another default has to set its own.
    ASSERT_TRUE(cups->run("lpadmin -d DEFQ"));
    const auto before = cups->kept_jobs("DEFQ").size();
    const auto printer = port("cups-raw:");
    ASSERT_EQ(print(*printer, bytes_of("to the default")), DeviceFault::none) << printer->fault_detail();
    ASSERT_TRUE(cups->wait_for_jobs("DEFQ", before + 1));
    EXPECT_EQ(printer_test::file_bytes(cups->kept_jobs("DEFQ").back()), bytes_of("to the default"));
}

// A job that CUPS holds is CUPS's: the label is done, and nothing waits for it to print.
TEST_F(CupsRawPrinterTest, AJobHeldByTheQueueIsNoFault)
{
    ASSERT_TRUE(cups->add_raw_queue("HOLDQ"));
    // With this option CUPS accepts each job but keeps it held, so end_job must return without
    // waiting for the print.
    ASSERT_TRUE(cups->run("lpadmin -p HOLDQ -o job-hold-until-default=indefinite"));
    const auto printer = port("cups-raw:HOLDQ");
    EXPECT_EQ(print(*printer, bytes_of("held label")), DeviceFault::none) << printer->fault_detail();
    // There is no event to wait for when nothing should happen, so the scheduler gets a fixed
    // moment in which a job not held could have been printed.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(cups->kept_jobs("HOLDQ").empty());
}

// One way for a queue to refuse a label. The queue name stands in the table twice, once here and
// once inside make, and the two must agree.
struct RefusingQueue {
    const char* what;
    const char* queue;
    // Runs inside the test, not while the table is built, because the scheduler is there only
    // after SetUp. False means the queue could not be brought into the wanted state.
    std::function<bool(test_kit::CupsServer&)> make;
    DeviceFault fault;
    const char* detail;
};

// GoogleTest finds this by its parameter type, so it must stay in the same namespace as
// RefusingQueue. Without it a failing case would be shown as raw bytes.
void PrintTo(const RefusingQueue& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture brings SetUp and port(), and WithParamInterface adds the parameter without a second
// testing::Test base.
class RefusingQueueTest : public CupsRawPrinterTest, public testing::WithParamInterface<RefusingQueue> {};

// The fault has to come from send and not from end_job: the queue is looked at when the first
// bytes arrive, before any job exists. That is why nothing may be kept afterwards.
TEST_P(RefusingQueueTest, RefusesTheLabelAtItsFirstByteWithCupsWords)
{
    const auto& c = GetParam();
    ASSERT_TRUE(c.make(*cups)) << cups->log();
    const auto printer = port(std::string("cups-raw:") + c.queue);
    EXPECT_EQ(printer->send(bytes_of("label")), c.fault);
    EXPECT_EQ(printer->fault_detail(), c.detail);
    EXPECT_TRUE(cups->kept_jobs(c.queue).empty());
}

// Prints one label, which the printer fails, and waits until the queue's
// state shows what the printer said.
bool fail_one_label(const std::string& queue)
{
    const auto printer = host::make_printer_port("cups-raw:" + queue, "/", 5s);
    // CUPS takes the label without complaint, as the printer fails only later. A fault at this
    // point means the set-up went wrong.
    if (printer->send(bytes_of("lost label")) != DeviceFault::none || printer->end_job() != DeviceFault::none) {
        return false;
    }
    // 250 rounds with pauses of 20 ms make up to 5 seconds of waiting, plus the time the look-ups
    // take.
    for (int round = 0; round < 250; ++round) {
        // A new object for each round, so that no answer from an earlier round can be used again.
        host::CupsQueue looking(queue, 5s);
        host::QueueFacts facts;
        // Any fault ends the wait; whether it is the right one is checked by the test that asked
        // for this queue.
        if (looking.look_up(facts) != DeviceFault::none) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The refusals come in two kinds. The first four are set up by commands alone, while the last two
// need a label that the printer really fails, since only then does the queue's state tell of it.
// The texts in what contain blanks, which test names may not, so CaseName supplies the names.
INSTANTIATE_TEST_SUITE_P(
    Queues, RefusingQueueTest,
    testing::Values(RefusingQueue{"unknown", "NOSUCHQ", [](test_kit::CupsServer&) { return true; },
                                  DeviceFault::unknown_unit, "NOSUCHQ: The printer or class does not exist."},
                    RefusingQueue{"rejecting jobs", "REJECTQ",
                                  [](test_kit::CupsServer& s) {
                                      // The words after -r become the state message of the queue,
                                      // and they must come back behind the queue's name in the
                                      // detail line.
                                      return s.add_raw_queue("REJECTQ") &&
                                             s.run("cupsreject -r 'Out of labels' REJECTQ");
                                  },
                                  DeviceFault::write_fault, "REJECTQ: Out of labels"},
                    RefusingQueue{"rejecting jobs without a reason", "REJECT2Q",
                                  [](test_kit::CupsServer& s) {
                                      return s.add_raw_queue("REJECT2Q") && s.run("cupsreject -r '' REJECT2Q");
                                  },
                                  DeviceFault::write_fault, "REJECT2Q: not accepting jobs"},
                    RefusingQueue{"disabled", "DISABLEQ",
                                  [](test_kit::CupsServer& s) {
                                      // A disabled queue still accepts jobs but does not print
                                      // them. That makes it a printer that is not ready, unlike
                                      // the rejecting queue, which gives a write fault.
                                      return s.add_raw_queue("DISABLEQ") &&
                                             s.run("cupsdisable -r 'Ribbon being changed' DISABLEQ");
                                  },
                                  DeviceFault::printer_not_ready, "DISABLEQ: Ribbon being changed"},
                    RefusingQueue{"out of paper", "PAPERQ",
                                  [](test_kit::CupsServer& s) {
                                      // The order matters: the queue must exist before a label can
                                      // fail on it, and && stops at the first step that does not
                                      // succeed.
                                      return s.add_out_of_paper_queue("PAPERQ") && fail_one_label("PAPERQ");
                                  },
                                  DeviceFault::out_of_paper, "PAPERQ: No labels left in the tractor"},
                    RefusingQueue{"stopped by the printer it could not reach", "OFFQ",
                                  [](test_kit::CupsServer& s) {
                                      return s.add_switched_off_queue("OFFQ") && fail_one_label("OFFQ");
                                  },
                                  DeviceFault::printer_not_ready, "OFFQ: The printer is switched off"}),
    test_kit::CaseName());

// The queue disappears after the look made by send, so the fault can only show up when end_job
// hands the job over.
TEST_F(CupsRawPrinterTest, AQueueGoneBetweenLabelsIsAnUnknownUnit)
{
    ASSERT_TRUE(cups->add_raw_queue("GONEQ"));
    const auto printer = port("cups-raw:GONEQ");
    ASSERT_EQ(printer->send(bytes_of("label")), DeviceFault::none);
    ASSERT_TRUE(cups->run("lpadmin -x GONEQ"));
    EXPECT_EQ(printer->end_job(), DeviceFault::unknown_unit);
    EXPECT_EQ(printer->fault_detail(), "GONEQ: The printer or class does not exist.");
    // The queue back, the next label prints.
    ASSERT_TRUE(cups->add_raw_queue("GONEQ"));
    // The same port object goes on working, so neither the fault nor the lost label may stick to
    // it.
    EXPECT_EQ(print(*printer, bytes_of("next")), DeviceFault::none) << printer->fault_detail();
}

// The state changes twice under one port. A port that remembered its first look would send the
// second label, and one that remembered the refusal would lose the third.
TEST_F(CupsRawPrinterTest, TheQueueIsLookedAtForEveryLabel)
{
    ASSERT_TRUE(cups->add_raw_queue("TURNQ"));
    const auto printer = port("cups-raw:TURNQ");
    ASSERT_EQ(print(*printer, bytes_of("first")), DeviceFault::none);
    ASSERT_TRUE(cups->run("cupsreject TURNQ"));
    EXPECT_EQ(printer->send(bytes_of("second")), DeviceFault::write_fault);
    ASSERT_TRUE(cups->run("cupsaccept TURNQ"));
    EXPECT_EQ(print(*printer, bytes_of("third")), DeviceFault::none);
    // Two jobs and not three: the refused label never reached the queue, so the last one kept is
    // the third.
    ASSERT_TRUE(cups->wait_for_jobs("TURNQ", 2));
    EXPECT_EQ(printer_test::file_bytes(cups->kept_jobs("TURNQ").back()), bytes_of("third"));
}

// A scheduler that takes a request and never answers holds no label past
// the printer's time-out, shortened here to a second.
constexpr auto scheduler_time_out = 1s;
// Allows 600 ms on top of the one-second time-out. Two time-outs in a row would take 2 seconds and
// break this bound, so the whole call has to share one.
constexpr auto scheduler_bound = 1600ms;

// The scheduler stopped (SIGSTOP) while it lives, and let go on again.
class StoppedScheduler {
public:
    // SIGSTOP cannot be caught or ignored. The process keeps its sockets, so a client may still
    // connect but gets no answer.
    explicit StoppedScheduler(int pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
    // Runs also when an assertion leaves the block early; otherwise the shared scheduler would
    // stay frozen for the tests that follow.
    ~StoppedScheduler() { ::kill(pid_, SIGCONT); }
    // The end of a copy would wake the scheduler while the original still counts on it being
    // stopped.
    StoppedScheduler(const StoppedScheduler&) = delete;
    StoppedScheduler& operator=(const StoppedScheduler&) = delete;

private:
    int pid_;
};

// For the failure messages; fractions are cut off, so 1600.9 ms reads as 1600 ms and can look as
// if it were on the bound.
std::string milliseconds_of(std::chrono::steady_clock::duration taken)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(taken).count()) + " ms";
}

TEST_F(CupsRawPrinterTest, AStoppedSchedulerHoldsTheLabelNoLongerThanTheTimeOut)
{
    ASSERT_TRUE(cups->add_raw_queue("HALTQ"));
    const auto label = bytes_of("label\r\n");
    // Stopped before the label: the look at the queue gives up.
    {
        // Built directly and not through port(), whose 5 seconds would be too long for the bound
        // checked here.
        host::CupsRawPrinterPort printer("HALTQ", scheduler_time_out);
        // Declared after the printer and so destroyed before it: the scheduler is running again by
        // the time the port is torn down.
        const StoppedScheduler stopped(cups->pid());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(printer.send(label), DeviceFault::printer_not_ready);
        const auto taken = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(printer.fault_detail(), "HALTQ: no answer from the scheduler within 1 s");
        EXPECT_LT(taken, scheduler_bound) << milliseconds_of(taken);
    }
    // Stopped between the look and the job: handing the job over gives up.
    {
        host::CupsRawPrinterPort printer("HALTQ", scheduler_time_out);
        // The scheduler still runs here, so the look at the queue succeeds and only the handing
        // over is left to meet the stop.
        ASSERT_EQ(printer.send(label), DeviceFault::none) << printer.fault_detail();
        const StoppedScheduler stopped(cups->pid());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(printer.end_job(), DeviceFault::printer_not_ready);
        const auto taken = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(printer.fault_detail(), "HALTQ: no answer from the scheduler within 1 s");
        EXPECT_LT(taken, scheduler_bound) << milliseconds_of(taken);
    }
    // Going again, it takes the next label.
    host::CupsRawPrinterPort printer("HALTQ", scheduler_time_out);
    // Shows that the scheduler was let go on and that the earlier time-outs left nothing behind in
    // the queue.
    EXPECT_EQ(print(printer, label), DeviceFault::none) << printer.fault_detail();
}

// A socket that takes connections and never answers: a scheduler that hangs,
// as its clients see it.
class MuteScheduler {
public:
    // Connections are never accepted, yet the kernel completes them for the waiting queue of
    // listen. A client therefore connects at once, sends its request and waits for an answer that
    // does not come.
    explicit MuteScheduler(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds, and the address starts out zeroed, so
        // the path stays terminated.
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        // Each step runs only if the one before it worked, so a failure anywhere leaves
        // listening() false.
        listening_ = fd_.valid() &&
                     ::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_.get(), 16) == 0;
    }

    // To be asked before the test starts, as without a listening socket the client would be
    // refused at once instead of kept waiting.
    [[nodiscard]] bool listening() const { return listening_; }

private:
    host::UniqueFd fd_;
    bool listening_ = false;
};

TEST(CupsSchedulerWaits, ASocketThatNeverAnswersIsNotReadyWithinTheTimeOut)
{
    // In a process of its own, so that libcups takes its server from
    // CUPS_SERVER here, whatever other tests of this process chose.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child starts the test program afresh and runs this test from its
    // top, so it makes a folder and a mute socket of its own.
    const test_kit::TempFolder folder;
    const auto socket = folder / "cups.sock";
    const MuteScheduler mute(socket);
    ASSERT_TRUE(mute.listening());
    // The child reports in two ways. Its exit code says whether both the fault and the time were
    // right, and its error output must begin with the expected detail line. The milliseconds
    // printed behind are there for the reader and are not matched. The child has to end itself
    // with _Exit, since returning from the block would count as a failure.
    EXPECT_EXIT(
        {
            ::setenv("CUPS_SERVER", socket.c_str(), 1);
            const auto start = std::chrono::steady_clock::now();
            host::CupsRawPrinterPort printer("Dots", scheduler_time_out);
            const DeviceFault fault = printer.send(bytes_of("label\r\n"));
            const auto taken = std::chrono::steady_clock::now() - start;
            std::fprintf(stderr, "%s after %s\n", printer.fault_detail().c_str(), milliseconds_of(taken).c_str());
            std::_Exit(fault == DeviceFault::printer_not_ready && taken < scheduler_bound ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^Dots: no answer from the scheduler within 1 s after");
}

// The decisions, one rule each.
struct QueueCase {
    const char* what;
    // Filled by position: queue name, make and model, whether it accepts jobs, then the state
    // reasons as one text with commas between them.
    host::QueueFacts facts;
    DeviceFault fault;
};

TEST(CupsQueueRules, StateReasonsAndAcceptanceGiveTheFaults)
{
    // Some rows pin which rule wins. A queue that is paused and also accepts nothing gives
    // write_fault, not printer_not_ready. Missing media beats offline even when offline is listed
    // first. Reasons are compared as whole keywords after an ending such as -error, -warning or
    // -report: media-empty-error counts as media-empty, but paused-for-lunch is not paused.
    const QueueCase cases[] = {
        {"idle", {"Q", "Local Raw Printer", true, "none", ""}, DeviceFault::none},
        {"not accepting", {"Q", "", false, "none", ""}, DeviceFault::write_fault},
        {"not accepting and paused", {"Q", "", false, "paused", ""}, DeviceFault::write_fault},
        {"paused", {"Q", "", true, "paused", ""}, DeviceFault::printer_not_ready},
        {"offline report", {"Q", "", true, "offline-report", ""}, DeviceFault::printer_not_ready},
        {"stopped among others",
         {"Q", "", true, "cups-waiting-for-job-completed,stopped", ""},
         DeviceFault::printer_not_ready},
        {"media empty", {"Q", "", true, "media-empty-error", ""}, DeviceFault::out_of_paper},
        {"media needed before offline",
         {"Q", "", true, "offline-report,media-needed-warning", ""},
         DeviceFault::out_of_paper},
        {"media low is no fault", {"Q", "", true, "media-low-warning", ""}, DeviceFault::none},
        {"a longer keyword is another", {"Q", "", true, "paused-for-lunch", ""}, DeviceFault::none},
    };
    for (const auto& c : cases) {
        // Only the fault is compared here; the words of the detail line are covered by the
        // refusing queues above.
        EXPECT_EQ(host::trouble_of_queue(c.facts).fault, c.fault) << c.what;
    }
}

// Only the second field changes between the three, so the answer rests on the make and model
// alone. A queue that gives none is not taken for raw.
TEST(CupsQueueRules, OnlyTheRawMakeAndModelIsRaw)
{
    EXPECT_TRUE(host::is_raw_queue({"Q", "Local Raw Printer", true, "", ""}));
    EXPECT_FALSE(host::is_raw_queue({"Q", "Generic PDF Printer", true, "", ""}));
    EXPECT_FALSE(host::is_raw_queue({"Q", "", true, "", ""}));
}

// An unavailable service is put with the missing queue, while a refused job or document is a write
// fault.
TEST(CupsQueueRules, StatusesAndJobStates)
{
    EXPECT_EQ(host::fault_of_status(IPP_STATUS_ERROR_NOT_FOUND), DeviceFault::unknown_unit);
    EXPECT_EQ(host::fault_of_status(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE), DeviceFault::unknown_unit);
    EXPECT_EQ(host::fault_of_status(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS), DeviceFault::write_fault);
    EXPECT_EQ(host::fault_of_status(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED), DeviceFault::write_fault);
    EXPECT_EQ(host::fault_of_job_state(IPP_JSTATE_ABORTED), DeviceFault::write_fault);
    EXPECT_EQ(host::fault_of_job_state(IPP_JSTATE_CANCELED), DeviceFault::write_fault);
    // Held, stopped and pending jobs are still in the hands of CUPS, so the label counts as done.
    // Only a job that was aborted or canceled has lost it.
    EXPECT_EQ(host::fault_of_job_state(IPP_JSTATE_HELD), DeviceFault::none);
    EXPECT_EQ(host::fault_of_job_state(IPP_JSTATE_STOPPED), DeviceFault::none);
    EXPECT_EQ(host::fault_of_job_state(IPP_JSTATE_PENDING), DeviceFault::none);
}

// Case does not matter, and a variant may follow after a dot, as in A4.Fullbleed. Letters straight
// after the size make another name, so A4x is refused.
TEST(CupsQueueRules, A4MediaNames)
{
    for (const char* name : {"iso_a4_210x297mm", "A4", "a4", "A4.Fullbleed"}) {
        EXPECT_TRUE(host::media_is_a4(name)) << name;
    }
    // The A5 name has the same build as the accepted iso_a4_210x297mm, so the size part itself
    // must be compared and not just the iso_ beginning.
    for (const char* name : {"na_letter_8.5x11in", "Letter", "iso_a5_148x210mm", "A4x", ""}) {
        EXPECT_FALSE(host::media_is_a4(name)) << name;
    }
}

}  // namespace
