// The built programs printing through CUPS in a real terminal, against a
// scheduler of the test's own: a raw queue gets the bytes a printer file
// gets; a queue that draws gets one PDF page for the sheet, with each label
// in its place, and the next run goes on at the next place; every fault of
// a queue shows the error screen with CUPS's words on row 16; a signal does
// not lose the sheet in hand.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <regex>
#include <thread>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/cups_server.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/stream/label_stock.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_kit::file_bytes;
using test_kit::shell_output;

// SetUp writes this as DSET into the folder of each test, and start() then expects to get past the
// setup with skip_setup().
constexpr std::string_view settings = "\"J SMITH\",\"a\",\"E\"\r\n";

// Where a word stands on a PDF page, in points from the top left corner.
struct WordBox {
    double left = 0;
    double top = 0;
};

// Keyed by the word as pdftotext splits it, so a title looked up here has to be a single word.
// Page breaks are not looked at, which suits a sheet of one page. If pdftotext fails, its output
// is empty and so is the map, and title_in_place then reports the title as missing.
std::map<std::string, WordBox> words_of(const fs::path& pdf)
{
    const std::string html = shell_output("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::map<std::string, WordBox> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        // emplace keeps the first box of a word that occurs more than once; later ones are
        // dropped.
        found.emplace((*it)[3], WordBox{std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return found;
}

// What a job holds as text: the bytes of a raw job, the text of a PDF.
std::string printed_text(const fs::path& job)
{
    // The job's own first bytes decide, not the kind of queue, so a caller can search either sort
    // of job for a title.
    const std::string bytes = file_bytes(job);
    return bytes.starts_with("%PDF") ? shell_output("pdftotext '" + job.string() + "' - 2>/dev/null") : bytes;
}

// The count stays text, and "?" stands for output without a Pages line, so a comparison with "1"
// fails with a readable value instead of an exception.
std::string pages_of(const fs::path& pdf)
{
    const std::string info = shell_output("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    std::smatch pages;
    return std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))")) ? pages[1].str() : "?";
}

// The title's first character stands 0.1 inch inside the label's left edge
// and the title line 0.1 inch below its top, as the viewer lays the sheet out.
::testing::AssertionResult title_in_place(const std::map<std::string, WordBox>& words, const std::string& title,
                                          const viewer::LabelStock& stock, int place)
{
    const auto found = words.find(title);
    if (found == words.end()) {
        return ::testing::AssertionFailure() << "no " << title << " on the page";
    }
    // Places count from 1 and label_frame from 0. Frames and insets are in inches, the boxes in
    // points, hence the 72: a frame 0.5 inch from the left with an inset of 0.1 puts the title at
    // 43.2 points, and 42.2 to 44.2 is accepted.
    const viewer::Frame frame = stock.sheet->label_frame(place - 1);
    const double left = (frame.left + viewer::print_inset_left) * 72;
    const double top = (frame.top + viewer::print_inset_top) * 72;
    // The word's box starts at the glyphs' top, a little above the line's.
    if (std::abs(found->second.left - left) > 1.0 || std::abs(found->second.top - top) > 4.0) {
        return ::testing::AssertionFailure()
               << title << " stands at " << found->second.left << ", " << found->second.top << " pt, not at place "
               << place << " (" << left << ", " << top << " pt)";
    }
    return ::testing::AssertionSuccess();
}

// Each test has its own folder and disk image but takes its scheduler from CupsServer::shared.
// Queue names therefore differ from test to test, so that jobs counted or taken from a queue are
// the test's own.
class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        std::string why_not;
        cups = test_kit::CupsServer::shared(why_not);
        // Without CUPS the test is skipped. With CUPS installed and still no server, the assertion
        // below fails instead, so a scheduler that does not start is not passed over as a skip.
        if (cups == nullptr && !test_kit::CupsServer::installed()) {
            GTEST_SKIP() << why_not;
        }
        ASSERT_NE(cups, nullptr) << why_not;
        test_kit::write_bytes(folder / "DSET", settings);
        ASSERT_TRUE(test_kit::make_floppy(image, "720", "", {{"LEDGER.DAT", "1988"}, {"LEDGER.BAK", "1987"}}));
    }

    // The client environment goes in front of the command so that the program talks to the test's
    // scheduler. Relative names in the options, such as kept.prn, end up in the folder, where the
    // tests read them.
    std::unique_ptr<test_kit::ProgramTerminal> start(const std::string& program, const std::string& options)
    {
        const std::string command = cups->client_environment() + test_kit::built_program(program).string() +
                                    " --drive-a '" + image.string() + "' " + options;
        auto t = std::make_unique<test_kit::ProgramTerminal>(command, folder.path());
        if (!t->skip_setup() || !t->choose_sort("N")) {
            // An ASSERT cannot be used in a function that returns a value. The failure is recorded
            // and the terminal returned all the same, so callers never get a null pointer.
            ADD_FAILURE() << "the program did not come to the label prompt:\n" << t->screen();
        }
        return t;
    }

    // Labels one disk for each name and leaves; the rows the shell shows after.
    std::vector<std::string> label_and_leave(const std::string& program, const std::string& options,
                                             const std::vector<std::string>& names)
    {
        const auto t = start(program, options);
        for (const auto& name : names) {
            EXPECT_TRUE(t->start_label());
            EXPECT_TRUE(t->name_disk(name));
        }
        // Leaving comes before reading the rows, because a sheet only partly filled goes out at
        // the end of the run and its line is shown then. The rows are taken while the terminal
        // still exists.
        EXPECT_TRUE(t->leave());
        return t->session().rows();
    }

    // The whole file, so a comparison also covers lines for other destinations. The last two
    // fields are the next place and its sheet: "5","1" after four labels on sheet 1.
    [[nodiscard]] std::string next_place() const { return file_bytes(folder / "LABELS.NXT"); }

    // Must stay declared before image, whose initializer uses it.
    test_kit::TempFolder folder;
    fs::path image = folder / "disk.img";
    test_kit::CupsServer* cups = nullptr;
};

// The whole row has to match, so "place 5" is not found inside a longer line.
bool shows(const std::vector<std::string>& rows, const std::string& line)
{
    return std::find(rows.begin(), rows.end(), line) != rows.end();
}

TEST_F(CupsPrinting, ARawQueueGetsTheBytesAPrinterFileGets)
{
    ASSERT_TRUE(cups->add_raw_queue("RAWQ"));
    ASSERT_TRUE(cups->add_pdf_queue("DRIVERQ"));
    label_and_leave("tagscr21", "--printer file.prn", {"LEDGERS"});
    const std::string from_file = file_bytes(folder / "file.prn");
    // Makes sure the reference holds a label; otherwise two empty outputs would compare as equal
    // below.
    ASSERT_NE(from_file.find("LEDGERS\r\n"), std::string::npos);
    // cups-raw: sends a raw job through a driver queue unfiltered.
    for (const std::string queue : {"RAWQ", "DRIVERQ"}) {
        // Counted before the run, so the wait below is for the job of this run and back() is that
        // job.
        const auto before = cups->kept_jobs(queue).size();
        const std::string target = queue == "RAWQ" ? "cups:RAWQ" : "cups-raw:DRIVERQ";
        label_and_leave("tagscr21", "--printer " + target + " --keep kept.prn", {"LEDGERS"});
        ASSERT_TRUE(cups->wait_for_jobs(queue, before + 1)) << cups->log();
        EXPECT_EQ(file_bytes(cups->kept_jobs(queue).back()), from_file) << target;
        EXPECT_EQ(cups->job_title(cups->kept_jobs(queue).back()), "LEDGERS (tagscr21)") << target;
        EXPECT_FALSE(fs::exists(folder / "LABELS.NXT")) << "a raw queue fills no sheets";
    }
    // Both runs were given the same --keep file, and the second added to it rather than replacing
    // it.
    EXPECT_EQ(file_bytes(folder / "kept.prn"), from_file + from_file);
    // The kept stream printed again: a raw queue gets it as it is.
    const auto before = cups->kept_jobs("RAWQ").size();
    // The echo puts the exit status into the captured output, so one comparison checks that
    // tagview succeeded and printed nothing else.
    const std::string reprint = cups->client_environment() + test_kit::built_program("tagview").string() + " '" +
                                (folder / "kept.prn").string() + "' --print cups:RAWQ; echo status $?";
    EXPECT_EQ(shell_output(reprint), "status 0\n");
    ASSERT_TRUE(cups->wait_for_jobs("RAWQ", before + 1));
    EXPECT_EQ(file_bytes(cups->kept_jobs("RAWQ").back()), from_file + from_file);
}

TEST_F(CupsPrinting, FourDisksTakeTheFirstFourPlacesAndTheNextRunTheFifth)
{
    ASSERT_TRUE(cups->add_pdf_queue("PDFQ"));
    const viewer::LabelStock& stock = *machine::find_built_in_stock("letter-35");
    const auto rows = label_and_leave("tagscrsl", "--printer cups:PDFQ --stock letter-35 --keep kept.prn",
                                      {"ALPHA", "BRAVO", "CHARLIE", "DELTA"});
    EXPECT_TRUE(shows(rows, "sheet 1 of letter-35: places 1-4 to queue PDFQ")) << testing::PrintToString(rows);
    ASSERT_TRUE(cups->wait_for_jobs("PDFQ", 1)) << cups->log();
    ASSERT_EQ(cups->kept_jobs("PDFQ").size(), 1U) << "one job for the sheet";
    const fs::path sheet = cups->kept_jobs("PDFQ").front();
    EXPECT_EQ(pages_of(sheet), "1");
    const auto words = words_of(sheet);
    for (const auto& [title, place] : {std::pair{"ALPHA", 1}, {"BRAVO", 2}, {"CHARLIE", 3}, {"DELTA", 4}}) {
        EXPECT_TRUE(title_in_place(words, title, stock, place));
    }
    EXPECT_EQ(next_place(), "\"cups:PDFQ\",\"letter-35\",\"5\",\"1\"\r\n");

    const auto again = label_and_leave("tagscrsl", "--printer cups:PDFQ --stock letter-35 --keep kept.prn", {"ECHO"});
    EXPECT_TRUE(shows(again, "sheet 1 of letter-35: place 5 to queue PDFQ")) << testing::PrintToString(again);
    ASSERT_TRUE(cups->wait_for_jobs("PDFQ", 2));
    const auto second = words_of(cups->kept_jobs("PDFQ").back());
    EXPECT_TRUE(title_in_place(second, "ECHO", stock, 5));
    EXPECT_EQ(second.count("ALPHA"), 0U) << "the used places stay blank";
    EXPECT_EQ(next_place(), "\"cups:PDFQ\",\"letter-35\",\"6\",\"1\"\r\n");

    // The kept stream printed again on a fresh sheet.
    const std::string reprint = cups->client_environment() + test_kit::built_program("tagview").string() +
                                " --kind auto '" + (folder / "kept.prn").string() +
                                "' --print cups:PDFQ; echo status $?";
    EXPECT_EQ(shell_output(reprint), "sheet 1 of letter-35: places 1-5 to queue PDFQ\nstatus 0\n");
    ASSERT_TRUE(cups->wait_for_jobs("PDFQ", 3));
    const auto reprinted = words_of(cups->kept_jobs("PDFQ").back());
    EXPECT_TRUE(title_in_place(reprinted, "ECHO", stock, 5));
    EXPECT_TRUE(title_in_place(reprinted, "ALPHA", stock, 1));
}

TEST_F(CupsPrinting, AFullSheetGoesOutAtOnceAndAnA4PrinterGetsA4Sheets)
{
    ASSERT_TRUE(cups->add_pdf_queue("A4Q", "A4"));
    test_kit::write_bytes(folder / "LABELS.NXT", "\"a4-35\",\"7\",\"2\"\r\n");
    const auto t = start("tagscrsl", "--printer cups:A4Q");
    for (const std::string name : {"ONE", "TWO"}) {
        ASSERT_TRUE(t->start_label());
        ASSERT_TRUE(t->name_disk(name));
    }
    // The eighth place filled the sheet: it is out before the program ends.
    ASSERT_TRUE(cups->wait_for_jobs("A4Q", 1)) << next_place() << cups->log();
    EXPECT_EQ(next_place(), "\"a4-35\",\"7\",\"2\"\r\n\"cups:A4Q\",\"a4-35\",\"1\",\"3\"\r\n")
        << "the line of the older form stays for the other destinations";
    ASSERT_TRUE(t->start_label());
    ASSERT_TRUE(t->name_disk("THREE"));
    EXPECT_TRUE(t->leave());
    const auto rows = t->session().rows();
    EXPECT_TRUE(shows(rows, "sheet 2 of a4-35: places 7-8 to queue A4Q")) << testing::PrintToString(rows);
    EXPECT_TRUE(shows(rows, "sheet 3 of a4-35: place 1 to queue A4Q")) << testing::PrintToString(rows);
    ASSERT_TRUE(cups->wait_for_jobs("A4Q", 2));
    const auto first = cups->kept_jobs("A4Q").front();
    EXPECT_NE(shell_output("pdfinfo '" + first.string() + "'").find("595.276 x 841.89 pts (A4)"), std::string::npos);
    EXPECT_TRUE(title_in_place(words_of(first), "TWO", *machine::find_built_in_stock("a4-35"), 8));
}

// The drawing helper killed (kill -9) after the first label: the program
// still has the sheet in hand and gives it to a new helper, so both labels
// are on the one sheet, each once, and LABELS.NXT says where they end.
TEST_F(CupsPrinting, AKilledHelperLosesNoLabelOfTheSheetInHand)
{
    ASSERT_TRUE(cups->add_pdf_queue("KILLQ"));
    const viewer::LabelStock& stock = *machine::find_built_in_stock("letter-35");
    const auto t = start("tagscrsl", "--printer cups:KILLQ --stock letter-35");
    ASSERT_TRUE(t->start_label());
    ASSERT_TRUE(t->name_disk("FIRST"));
    const int pid = t->session().program_pid();
    const std::string helper = shell_output("pgrep -P " + std::to_string(pid) + " -x tagscr-draw");
    ASSERT_FALSE(helper.empty()) << "no helper under " << pid;
    ::kill(std::stoi(helper), SIGKILL);
    ASSERT_TRUE(t->start_label());
    ASSERT_TRUE(t->name_disk("SECOND"));
    EXPECT_TRUE(t->leave());
    const auto rows = t->session().rows();
    EXPECT_TRUE(shows(rows, "sheet 1 of letter-35: places 1-2 to queue KILLQ")) << testing::PrintToString(rows);
    ASSERT_TRUE(cups->wait_for_jobs("KILLQ", 1)) << cups->log();
    ASSERT_EQ(cups->kept_jobs("KILLQ").size(), 1U);
    const auto words = words_of(cups->kept_jobs("KILLQ").front());
    EXPECT_TRUE(title_in_place(words, "FIRST", stock, 1));
    EXPECT_TRUE(title_in_place(words, "SECOND", stock, 2));
    EXPECT_EQ(next_place(), "\"cups:KILLQ\",\"letter-35\",\"3\",\"1\"\r\n");
}

// The sheet in hand is the drawing helper's, whose input ends with the
// program however it ends: it goes out even when the program is killed.
TEST_F(CupsPrinting, ASignalDoesNotLoseTheSheetInHand)
{
    const viewer::LabelStock& stock = *machine::find_built_in_stock("letter-35");
    for (const int signal_number : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        const std::string queue = "SIGQ" + std::to_string(signal_number);
        ASSERT_TRUE(cups->add_pdf_queue(queue));
        std::filesystem::remove(folder / "LABELS.NXT");
        const auto t = start("tagscrsl", "--printer cups:" + queue + " --stock letter-35 --start 3");
        for (const std::string name : {"KEPT", "SAFE"}) {
            ASSERT_TRUE(t->start_label());
            ASSERT_TRUE(t->name_disk(name));
        }
        const int pid = t->session().program_pid();
        ASSERT_GT(pid, 0);
        ::kill(pid, signal_number);
        EXPECT_EQ(t->session().wait_for_exit(), 128 + signal_number);
        ASSERT_TRUE(cups->wait_for_jobs(queue, 1)) << cups->log();
        const auto words = words_of(cups->kept_jobs(queue).front());
        EXPECT_TRUE(title_in_place(words, "KEPT", stock, 3));
        EXPECT_TRUE(title_in_place(words, "SAFE", stock, 4));
        EXPECT_EQ(next_place(), "\"cups:" + queue + "\",\"letter-35\",\"5\",\"1\"\r\n");
    }
}

// cause brings the fault about and put_right ends it; false from either stops the test. For an
// unknown queue the two are turned round: cause does nothing and put_right creates the queue.
struct QueueFault {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    std::string name;
    std::string queue;
    std::function<bool(test_kit::CupsServer&)> cause;
    std::function<bool(test_kit::CupsServer&)> put_right;
    std::string detail;  // row 16
};

void PrintTo(const QueueFault& c, std::ostream* out)
{
    *out << c.name;
}

const QueueFault queue_faults[] = {
    {"Rejecting", "REJQ",
     [](test_kit::CupsServer& s) { return s.add_raw_queue("REJQ") && s.run("cupsreject -r 'Out of labels' REJQ"); },
     [](test_kit::CupsServer& s) { return s.run("cupsaccept REJQ"); }, "REJQ: Out of labels"},
    {"Disabled", "STOPQ",
     [](test_kit::CupsServer& s) {
         return s.add_pdf_queue("STOPQ") && s.run("cupsdisable -r 'Ribbon being changed' STOPQ");
     },
     [](test_kit::CupsServer& s) { return s.run("cupsenable STOPQ"); }, "STOPQ: Ribbon being changed"},
    {"Unknown", "LABELQ", [](test_kit::CupsServer&) { return true; },
     [](test_kit::CupsServer& s) { return s.add_raw_queue("LABELQ"); }, "LABELQ: The printer or class does not exist."},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one CupsPrinting already has.
class CupsFault : public CupsPrinting, public ::testing::WithParamInterface<QueueFault> {};

TEST_P(CupsFault, ErrorScreenWithCupsWordsThenTheSameDiskOnceItIsPutRight)
{
    const auto& c = GetParam();
    ASSERT_TRUE(c.cause(*cups)) << cups->log();
    const auto t = start("tagscrsl", "--printer cups:" + c.queue);
    ASSERT_TRUE(t->start_label());
    // Typed by hand rather than with name_disk, because the error screen is what should follow
    // here.
    t->session().text("LEDGERS");
    t->session().keys("Enter");
    ASSERT_TRUE(t->wait_for("ERROR CONDITION"));
    EXPECT_TRUE(t->shows_error_screen("Is your printer ready?", c.detail));
    EXPECT_TRUE(cups->kept_jobs(c.queue).empty());
    ASSERT_TRUE(c.put_right(*cups)) << cups->log();
    t->session().keys("Space");
    ASSERT_TRUE(t->wait_for("label a disk:"));
    ASSERT_TRUE(t->start_label());
    // LEDGERS is not typed again: the answer is a single space, yet the job must carry that title.
    // The disk's files are LEDGER.DAT and LEDGER.BAK, so they cannot satisfy the search for
    // LEDGERS below.
    ASSERT_TRUE(t->name_disk(" "));
    EXPECT_TRUE(t->leave());
    ASSERT_TRUE(cups->wait_for_jobs(c.queue, 1)) << cups->log();
    // STOPQ draws and keeps a PDF while the other two queues are raw, so the job is read through
    // printed_text.
    EXPECT_NE(printed_text(cups->kept_jobs(c.queue).front()).find("LEDGERS"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, CupsFault, ::testing::ValuesIn(queue_faults),
                         [](const auto& test) { return test.param.name; });

TEST_F(CupsPrinting, NoSchedulerIsAnUnknownUnitWithItsSocketOnRow16)
{
    // start() is not used, as it would point the program at the running scheduler. A CUPS_SERVER
    // that begins with a slash is the path of a local socket, and this one does not exist.
    const std::string command = "CUPS_SERVER=/nonexistent/cups.sock " + test_kit::built_program("tagscr21").string() +
                                " --drive-a '" + image.string() + "' --printer cups:ANYQ";
    test_kit::ProgramTerminal t(command, folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("N"));
    ASSERT_TRUE(t.start_label());
    t.session().text("LEDGERS");
    t.session().keys("Enter");
    ASSERT_TRUE(t.wait_for("ERROR CONDITION"));
    EXPECT_TRUE(t.shows_error_screen("Is your printer ready?", "/nonexistent/cups.sock: No such file or directory"));
    t.session().keys("Space");
    ASSERT_TRUE(t.wait_for("label a disk:"));
    // After the fault the program still has to come back to its prompt and leave in the normal
    // way, with nothing printed.
    EXPECT_TRUE(t.leave());
}

}  // namespace
