// Labels on sheets that fill up across runs: which place each disk's labels
// take, when a sheet goes out, what LABELS.NXT says afterwards, and what a
// sheet that cannot go out leaves behind. The sheets go to an outlet that
// records them; LABELS.NXT to the in-memory file store.
#include "viewer/sheets/sheet_printer_port.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/printer/printer_options.hpp"
#include "machine/memory_file_store.hpp"
#include "machine/sheet_stocks.hpp"
#include "tests/kit/label_streams.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/sheets/sheet_drawing.hpp"
#include "viewer/stream/sheet_places.hpp"

namespace {

using machine::DeviceFault;
using test_kit::Disk;
using viewer::CommandSet;

// One line of the record, copied out of the Sheet so that it stays readable after the port and its
// outlet are gone. Places count from 1 and last is included: nine labels on a fresh sheet are
// first 1, last 9.
struct SentSheet {
    int number;
    int first;
    int last;
    std::string stock;
};

// What the outlet saw and how it shall answer. It lies apart from the outlet because the port owns
// that one and takes it along when it ends, while the tests read sent after that. Setting a
// refusal here takes effect at the next call, even in the middle of a run.
struct Outlet {
    std::vector<SentSheet> sent;
    std::vector<SentSheet> placed;
    DeviceFault refuse = DeviceFault::none;       // what ready() reports at a label's first byte
    DeviceFault refuse_send = DeviceFault::none;  // what send() reports
    bool a4 = false;
};

// Holds a reference to the Outlet and no state of its own, so the Outlet has to outlive the port.
// Assigning a new Outlet{} to the fixture's member clears the record without breaking this
// reference.
class RecordingOutlet final : public viewer::SheetOutlet {
public:
    explicit RecordingOutlet(Outlet& record) : record_(record) {}
    DeviceFault ready() override { return record_.refuse; }
    // Decides the paper where no stock was chosen: with a4 set, a 3.5-inch label goes on a4-35,
    // otherwise on letter-35.
    [[nodiscard]] bool takes_a4() const override { return record_.a4; }
    DeviceFault placed(const viewer::Sheet& sheet, const viewer::LabelStock& stock) override
    {
        record_.placed.push_back({sheet.number, sheet.first_place, sheet.last_place(), std::string(stock.name)});
        return DeviceFault::none;
    }
    DeviceFault send(const viewer::Sheet& sheet, const viewer::LabelStock& stock) override
    {
        // A refused sheet returns before it is recorded, so the tests can count sent to see how
        // many sheets really went out.
        if (record_.refuse_send != DeviceFault::none) {
            return record_.refuse_send;
        }
        record_.sent.push_back({sheet.number, sheet.first_place, sheet.last_place(), std::string(stock.name)});
        return DeviceFault::none;
    }
    // The wording for the notes, as in "places 1-9 to queue TEST". LABELS.NXT does not use it: the
    // key there is the destination of the SheetChoice, "cups:TEST".
    [[nodiscard]] std::string destination() const override { return "queue TEST"; }
    // The tests find this same text in the port's fault_detail() and at the end of a not_sent
    // note, which shows that the outlet's own reason is passed on.
    [[nodiscard]] std::string fault_detail() const override { return "TEST: Out of labels"; }

private:
    Outlet& record_;
};

// The port gets references to outlet, files and notes, and the tests hold it as a local, so these
// members outlive it. Ending the port is a step of its own here: it sends the sheet in hand. Many
// tests therefore keep the port in an inner block and look at the record after it.
class SheetPort : public ::testing::Test {
protected:
    // Builds a port for the destination "cups:TEST". A null stock is passed on as null and leaves
    // the choice to the port; an empty start means no --start. Each call begins a new run, which
    // knows of earlier ones through LABELS.NXT.
    std::unique_ptr<viewer::SheetPrinterPort> port(const char* stock = "letter-35", std::optional<int> start = {})
    {
        const viewer::LabelStock* chosen = stock != nullptr ? machine::find_built_in_stock(stock) : nullptr;
        return std::make_unique<viewer::SheetPrinterPort>(std::make_unique<RecordingOutlet>(outlet),
                                                          viewer::SheetChoice{chosen, start, {}, "cups:TEST", {}},
                                                          files, notes);
    }

    // Sends one label as one job. The job is ended only if its bytes were taken, so a fault from
    // send() comes back as it is and end_job() is not reached. A caller who needs to know which of
    // the two failed has to call them itself.
    static DeviceFault label(machine::PrinterPort& printer, const std::string& bytes)
    {
        const auto sent = printer.send(test_kit::bytes_of(bytes));
        return sent != DeviceFault::none ? sent : printer.end_job();
    }
    // A label that takes one place on a 3.5-inch sheet, so the number of calls is the number of
    // places used.
    static std::string disk_35(int number)
    {
        return test_kit::label_35(CommandSet::epson, Disk{.name = "DISK " + std::to_string(number)});
    }

    // The whole file, lines of other destinations included. "(none)" tells a file that was never
    // written from one that is there but empty.
    [[nodiscard]] std::string next_place() const
    {
        const auto found = files.files.find("LABELS.NXT");
        return found == files.files.end() ? "(none)" : std::string(found->second.begin(), found->second.end());
    }
    // The test port's own line of LABELS.NXT.
    static std::string own(const std::string& record) { return "\"cups:TEST\"," + record; }
    // Replaces the whole file with the text as given, without adding a destination, so a test can
    // store a line of the older form or a broken one.
    void store_next_place(const std::string& record) { files.files["LABELS.NXT"].assign(record.begin(), record.end()); }

    Outlet outlet;
    machine::MemoryFileStore files;
    viewer::SheetNotes notes;
};

// With nine places to a sheet, labels 1 to 9 fill sheet 1, and 10 and 11 take places 1 and 2 of
// sheet 2. The next free one is then place 3 of sheet 2, which is what the record has to say.
TEST_F(SheetPort, LabelsFillTheSheetWhichGoesOutWhenFullAndTheRestAtTheEnd)
{
    {
        const auto printer = port();
        for (int disk = 1; disk <= 11; ++disk) {
            ASSERT_EQ(label(*printer, disk_35(disk)), DeviceFault::none);
        }
        // The port is still alive here: the full sheet has gone out by itself, while the two
        // labels of sheet 2 wait.
        ASSERT_EQ(outlet.sent.size(), 1U);
        EXPECT_EQ(outlet.sent[0].last, 9);
        EXPECT_EQ(next_place(), own("\"letter-35\",\"3\",\"2\"\r\n"));
    }
    ASSERT_EQ(outlet.sent.size(), 2U);
    EXPECT_EQ(outlet.sent[1].number, 2);
    EXPECT_EQ(outlet.sent[1].first, 1);
    EXPECT_EQ(outlet.sent[1].last, 2);
    EXPECT_EQ(notes.sent, (std::vector<std::string>{"sheet 1 of letter-35: places 1-9 to queue TEST",
                                                    "sheet 2 of letter-35: places 1-2 to queue TEST"}));
    EXPECT_TRUE(notes.not_sent.empty());
    // The same as before the port ended. The place is recorded label by label, so sending the last
    // sheet has nothing to add.
    EXPECT_EQ(next_place(), own("\"letter-35\",\"3\",\"2\"\r\n"));
}

// The stored line names no destination, so it serves as the starting point: place 5 of sheet 3.
// The port then writes a line of its own with place 6 and leaves the older line unchanged, which
// is why the file ends up with two.
TEST_F(SheetPort, TheNextRunGoesOnWhereTheLastStopped)
{
    store_next_place("\"letter-35\",\"5\",\"3\"\r\n");
    {
        const auto printer = port();
        ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
    }
    ASSERT_EQ(outlet.sent.size(), 1U);
    EXPECT_EQ(outlet.sent[0].number, 3);
    EXPECT_EQ(outlet.sent[0].first, 5);
    EXPECT_EQ(notes.sent.front(), "sheet 3 of letter-35: place 5 to queue TEST");
    EXPECT_EQ(next_place(), "\"letter-35\",\"5\",\"3\"\r\n" + own("\"letter-35\",\"6\",\"3\"\r\n"));
}

// One run of a single label. The sheet number is checked along with the place because --start
// changes the place alone: with place 4 of sheet 2 stored and a start of 7, the label goes to
// place 7, still on sheet 2.
struct StartCase {
    const char* what;
    const char* stored;  // LABELS.NXT before the run; empty: none
    const char* stock;
    std::optional<int> start;
    int sheet;  // where the first label goes
    int place;
};

TEST_F(SheetPort, WhereTheFirstLabelGoes)
{
    // A stored place may lie just past the sheet: letter-35 has nine places, so place 10 of sheet
    // 2 means place 1 of sheet 3. A line without a sheet number counts as sheet 1. With a start
    // given, a file that cannot be read is no fault, and the sheets count from 1.
    const StartCase cases[] = {
        {"first run", "", "letter-35", {}, 1, 1},
        {"stored", "\"letter-35\",\"4\",\"2\"\r\n", "letter-35", {}, 2, 4},
        {"stock and place alone", "\"letter-35\",\"4\"\r\n", "letter-35", {}, 1, 4},
        {"--start over the stored place", "\"letter-35\",\"4\",\"2\"\r\n", "letter-35", 7, 2, 7},
        {"another stock starts afresh", "\"letter-35\",\"4\",\"2\"\r\n", "a4-35", {}, 1, 1},
        {"a used-up sheet", "\"letter-35\",\"10\",\"2\"\r\n", "letter-35", {}, 3, 1},
        {"--start with an unreadable file", "LABELS", "letter-35", 2, 1, 2},
    };
    for (const auto& c : cases) {
        // The fixture lives through the whole loop, so what one case left in the file store or the
        // record would change where the next one starts.
        files.files.clear();
        outlet = Outlet{};
        // An empty text stands for no file at all. Storing it would make an empty file, and
        // parse_next_places refuses empty text.
        if (*c.stored != '\0') {
            store_next_place(c.stored);
        }
        {
            const auto printer = port(c.stock, c.start);
            ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none) << c.what;
        }
        ASSERT_EQ(outlet.sent.size(), 1U) << c.what;
        EXPECT_EQ(outlet.sent[0].number, c.sheet) << c.what;
        EXPECT_EQ(outlet.sent[0].first, c.place) << c.what;
    }
}

// Eighty entries need a second label. From place 12 the two do not fit on what is left of sheet 1,
// so both move to places 1 and 2 of sheet 2 and place 12 stays free.
TEST_F(SheetPort, TheLabelsOfOneDiskStayOnOneSheet)
{
    store_next_place("\"letter-525\",\"12\",\"1\"\r\n");
    const auto two_labels = test_kit::label_525(CommandSet::epson, Disk{.name = "BIG", .entries = 80});
    {
        const auto printer = port("letter-525");
        ASSERT_EQ(label(*printer, two_labels), DeviceFault::none);
        // Moving on to sheet 2 sends nothing: sheet 1 got no label in this run, so there is no
        // sheet to send until the port ends.
        EXPECT_TRUE(outlet.sent.empty());
    }
    ASSERT_EQ(outlet.sent.size(), 1U);
    EXPECT_EQ(outlet.sent[0].number, 2);
    EXPECT_EQ(outlet.sent[0].first, 1);
    EXPECT_EQ(outlet.sent[0].last, 2);
}

TEST_F(SheetPort, AQueueThatCannotTakeALabelRefusesItAtItsFirstByte)
{
    const auto printer = port();
    // Set after the port is built, since ready() is asked when a label begins, not when the run
    // does.
    outlet.refuse = DeviceFault::printer_not_ready;
    EXPECT_EQ(printer->send(test_kit::bytes_of(disk_35(1))), DeviceFault::printer_not_ready);
    EXPECT_EQ(printer->fault_detail(), "TEST: Out of labels");
    EXPECT_EQ(next_place(), "(none)");
    // The same port goes on once the queue is ready again. The label then takes place 1, leaving
    // place 2 as the next, so the refused try used up no place.
    outlet.refuse = DeviceFault::none;
    ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
    EXPECT_EQ(next_place(), own("\"letter-35\",\"2\",\"1\"\r\n"));
}

// Label 8 takes place 8 and waits. Label 9 would fill the sheet, but the sheet cannot go out, so
// that label is refused and the record stays at place 9. Sending label 9 again fills the same
// sheet, and the record moves on to place 1 of sheet 2.
TEST_F(SheetPort, ASheetThatCannotGoOutKeepsItsLabelsAndTheLabelThatFilledItIsNotPlaced)
{
    store_next_place("\"letter-35\",\"8\",\"1\"\r\n");
    const auto printer = port();
    ASSERT_EQ(label(*printer, disk_35(8)), DeviceFault::none);
    outlet.refuse_send = DeviceFault::write_fault;
    EXPECT_EQ(label(*printer, disk_35(9)), DeviceFault::write_fault);
    EXPECT_EQ(printer->fault_detail(), "TEST: Out of labels");
    EXPECT_EQ(next_place(), "\"letter-35\",\"8\",\"1\"\r\n" + own("\"letter-35\",\"9\",\"1\"\r\n"));
    outlet.refuse_send = DeviceFault::none;
    ASSERT_EQ(label(*printer, disk_35(9)), DeviceFault::none);
    // One sheet with places 8 to 9 shows both halves of the rule: label 8 was kept through the
    // failure, and label 9 was taken once although it was sent twice.
    ASSERT_EQ(outlet.sent.size(), 1U);
    EXPECT_EQ(outlet.sent[0].first, 8);
    EXPECT_EQ(outlet.sent[0].last, 9);
    EXPECT_EQ(next_place(), "\"letter-35\",\"8\",\"1\"\r\n" + own("\"letter-35\",\"1\",\"2\"\r\n"));
}

// The labels were accepted and their places recorded before the sheet failed, so the record has to
// go back: from place 5 to place 3, the first one on the sheet that stayed behind. The next run
// then uses places 3 and 4 again.
TEST_F(SheetPort, ALastSheetThatCannotGoOutIsReportedAndItsPlacesStayFree)
{
    store_next_place("\"letter-35\",\"3\",\"4\"\r\n");
    {
        const auto printer = port();
        ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
        ASSERT_EQ(label(*printer, disk_35(2)), DeviceFault::none);
        EXPECT_EQ(next_place(), "\"letter-35\",\"3\",\"4\"\r\n" + own("\"letter-35\",\"5\",\"4\"\r\n"));
        // Set after the last label, so that the failure comes up as the port ends. No call is left
        // to return a fault by then, and the notes are where it is told.
        outlet.refuse_send = DeviceFault::write_fault;
    }
    EXPECT_TRUE(notes.sent.empty());
    EXPECT_EQ(notes.not_sent,
              std::vector<std::string>{"sheet 4 of letter-35: places 3-4 to queue TEST failed: TEST: Out of labels"});
    EXPECT_EQ(next_place(), "\"letter-35\",\"3\",\"4\"\r\n" + own("\"letter-35\",\"3\",\"4\"\r\n"));
}

// The place "x" is no number, and without --start the port does not guess one: the label is
// refused and nothing is written, so the broken line can still be looked at.
TEST_F(SheetPort, ABrokenNextPlaceFileIsAFaultUntilStartSaysWhere)
{
    store_next_place("\"letter-35\",\"x\",\"1\"\r\n");
    const auto printer = port();
    EXPECT_EQ(label(*printer, disk_35(1)), DeviceFault::general_failure);
    EXPECT_EQ(printer->fault_detail(), "LABELS.NXT: no stock, place and sheet; see --start");
    EXPECT_EQ(next_place(), "\"letter-35\",\"x\",\"1\"\r\n") << "the file is left as it was";
}

// Each errno value has to become the DeviceFault that fits it, and the detail has to name the file
// and the reason. The reasons are worded as strerror words them.
TEST_F(SheetPort, ANextPlaceFileThatCannotBeWrittenIsAFaultWithItsReason)
{
    const struct {
        int error;
        DeviceFault fault;
        const char* detail;
    } cases[] = {
        {EROFS, DeviceFault::write_protected, "LABELS.NXT: Read-only file system"},
        {EACCES, DeviceFault::access_refused, "LABELS.NXT: Permission denied"},
        {ENOSPC, DeviceFault::disk_full, "LABELS.NXT: No space left on device"},
    };
    for (const auto& c : cases) {
        // Opening for output fails while reading does not, so the port gets as far as recording
        // the label's place. A new port for each case starts without anything the case before left
        // in it.
        files.faults.open_output = c.error;
        const auto printer = port();
        EXPECT_EQ(label(*printer, disk_35(1)), c.fault) << c.detail;
        EXPECT_EQ(printer->fault_detail(), c.detail);
    }
}

// A label joins the sheet only once its place is recorded: the tries that
// fail leave nothing behind, and the one that works takes the place once,
// whether it goes on the sheet in hand or fills it.
TEST_F(SheetPort, ALabelWhosePlaceCannotBeRecordedDoesNotJoinTheSheet)
{
    // Both ways a label can go. On an empty sheet 1 it takes place 1 and the record says place 2.
    // At place 9 of sheet 3 it fills the sheet, so the record says place 1 of sheet 4.
    const struct {
        const char* what;
        const char* stored;
        int sheet;  // where the label goes
        int place;
        const char* after;  // the port's own line of LABELS.NXT afterwards
    } cases[] = {
        {"on the sheet in hand", "", 1, 1, "\"letter-35\",\"2\",\"1\"\r\n"},
        {"filling it", "\"letter-35\",\"9\",\"3\"\r\n", 3, 9, "\"letter-35\",\"1\",\"4\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files.files.clear();
        outlet = Outlet{};
        notes = {};
        if (*c.stored != '\0') {
            store_next_place(c.stored);
        }
        {
            const auto printer = port();
            files.faults.open_output = EACCES;
            // Two failing tries, since one label wrongly kept from either of them would push the
            // good one to a later place or make the sheet longer than one label.
            for (int tries = 0; tries < 2; ++tries) {
                EXPECT_EQ(label(*printer, disk_35(1)), DeviceFault::access_refused);
                EXPECT_TRUE(outlet.sent.empty()) << "a sheet went out with a label whose place was not recorded";
            }
            // Cleared while the port is still alive, so the third try meets the very state the
            // failed ones left behind.
            files.faults.open_output = 0;
            ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none) << printer->fault_detail();
        }
        ASSERT_EQ(outlet.sent.size(), 1U);
        EXPECT_EQ(outlet.sent[0].number, c.sheet);
        EXPECT_EQ(outlet.sent[0].first, c.place);
        EXPECT_EQ(outlet.sent[0].last, c.place) << "the label took one place";
        EXPECT_EQ(next_place(), c.stored + own(c.after));
    }
}

// Each destination keeps its own line on each stock: a preview into a
// picture leaves the queue's place alone, a line of the older form is where
// a destination without a line of its own starts, and stays for the others.
TEST_F(SheetPort, EachDestinationKeepsItsOwnPlaceOnEachStock)
{
    store_next_place("\"letter-35\",\"5\",\"1\"\r\n");
    // Builds the port itself, as port() has a fixed destination. A failed ASSERT in here leaves
    // the lambda and not the test; the count of sheets after the runs catches a run that broke
    // off.
    const auto run = [&](const char* destination, int labels) {
        const auto printer = std::make_unique<viewer::SheetPrinterPort>(
            std::make_unique<RecordingOutlet>(outlet),
            viewer::SheetChoice{machine::find_built_in_stock("letter-35"), {}, {}, destination, {}}, files, notes);
        for (int disk = 1; disk <= labels; ++disk) {
            ASSERT_EQ(label(*printer, disk_35(disk)), DeviceFault::none);
        }
    };
    run("cups:Laser", 1);   // from the older line: place 5
    run("preview.pdf", 3);  // from the older line too: places 5-7
    run("cups:Laser", 1);   // its own line: place 6
    ASSERT_EQ(outlet.sent.size(), 3U);
    EXPECT_EQ(outlet.sent[0].first, 5);
    EXPECT_EQ(outlet.sent[1].first, 5);
    EXPECT_EQ(outlet.sent[1].last, 7);
    EXPECT_EQ(outlet.sent[2].first, 6) << "the preview moved the queue's sheet on";
    // The older line still says 5, as neither destination wrote to it. The queue used places 5 and
    // 6 and stands at 7; the preview used 5 to 7 and stands at 8. The queue's second run changed
    // its line where it stood, without adding another.
    EXPECT_EQ(next_place(),
              "\"letter-35\",\"5\",\"1\"\r\n"
              "\"cups:Laser\",\"letter-35\",\"7\",\"1\"\r\n"
              "\"preview.pdf\",\"letter-35\",\"8\",\"1\"\r\n");
}

TEST_F(SheetPort, WithoutAStockTheSheetsSuitTheLabelsAndThePaper)
{
    // With a null stock two things decide: the size of the label gives 35 or 525, and the outlet's
    // paper gives letter or a4. The command set the label is written in has no say, so the
    // 5.25-inch rows use one of each.
    const struct {
        bool a4;
        std::string label;
        const char* stock;
    } cases[] = {
        {false, disk_35(1), "letter-35"},
        {true, disk_35(1), "a4-35"},
        {false, test_kit::label_525(CommandSet::ibm, Disk{}), "letter-525"},
        {true, test_kit::label_525(CommandSet::epson, Disk{}), "a4-525"},
    };
    for (const auto& c : cases) {
        outlet = Outlet{};
        // Has to follow the reset, which puts a4 back to false.
        outlet.a4 = c.a4;
        files.files.clear();
        {
            const auto printer = port(nullptr);
            ASSERT_EQ(label(*printer, c.label), DeviceFault::none);
        }
        ASSERT_EQ(outlet.sent.size(), 1U);
        EXPECT_EQ(outlet.sent[0].stock, c.stock);
    }
}

// The label programs check --start against the places of the stock that
// the helper draws on, read from the one table.
TEST(SheetStocks, TheProgramsCheckStartAgainstThePlacesDrawn)
{
    const auto with_start = [](const std::string& stock, int start) {
        host::PrinterOptions options;
        options.stock = stock;
        options.start = start;
        return options;
    };
    for (const auto& stock : machine::built_in_stocks()) {
        SCOPED_TRACE(stock.name);
        // A stock that is not a sheet has no places to start from, so giving a start is a problem
        // in itself, whatever its value.
        if (!stock.sheet) {
            EXPECT_TRUE(host::options_problem("labels.pdf", with_start(stock.name, 2)).has_value());
            continue;
        }
        // Counts the places by drawing: an empty stream still gives a page, and that page lists
        // its label places whether anything is printed on them or not. For letter-35 that makes 9,
        // so a start of 9 has to pass and 10 has to be refused with "9 labels" in the message.
        const auto drawn = viewer::pages_for_printing({}, viewer::CommandSet::ibm, stock, 1).front().labels.size();
        const int places = static_cast<int>(drawn);
        EXPECT_EQ(host::options_problem("labels.pdf", with_start(stock.name, places)), std::nullopt);
        const auto beyond = host::options_problem("labels.pdf", with_start(stock.name, places + 1));
        ASSERT_TRUE(beyond.has_value());
        EXPECT_NE(beyond->find(std::to_string(places) + " labels"), std::string::npos) << *beyond;
    }
}

TEST(NextPlaceLines, ReadWhatTheyWriteAndNothingElse)
{
    // An empty destination stands for the older form and is written as a line of three fields,
    // without an empty one in front. The comma in "my, labels.pdf" shows that fields are split by
    // their quotes and not at each comma.
    const std::vector<viewer::PlaceLine> lines{
        {"cups:Laser", {"a4-525", 14, 12}},
        {"", {"letter-35", 5, 1}},
        {"my, labels.pdf", {"letter-35", 2, 3}},
    };
    EXPECT_EQ(viewer::next_places_text(lines),
              "\"cups:Laser\",\"a4-525\",\"14\",\"12\"\r\n\"letter-35\",\"5\",\"1\"\r\n"
              "\"my, labels.pdf\",\"letter-35\",\"2\",\"3\"\r\n");
    EXPECT_EQ(viewer::parse_next_places(viewer::next_places_text(lines)), lines);
    // Among these are a place of 0, a negative sheet, one field too few or too many, an empty
    // stock or destination, and a quote left open. A good line followed by a bad one fails as a
    // whole, so a half-read file cannot pass for a complete one.
    for (const char* broken : {"", "\"letter-35\"\r\n", "\"letter-35\",\"0\",\"1\"\r\n", "\"letter-35\",\"3\",\"-1\"",
                               "\"d\",\"letter-35\",\"3\",\"1\",\"9\"", "\"\",\"3\"", "\"\",\"letter-35\",\"3\",\"1\"",
                               "\"letter-35\",\"3\"\r\nmore\r\n", "\"cups:Laser,\"letter-35\",\"3\",\"1\""}) {
        EXPECT_FALSE(viewer::parse_next_places(broken)) << broken;
    }
}

// Today's lines and those of the older form, without a destination: a
// destination's own line comes first, the older one holds for the rest.
TEST(NextPlaceLines, ADestinationTakesItsOwnLineElseTheStocksLineOfTheOlderForm)
{
    const std::vector<viewer::PlaceLine> lines{
        {"", {"letter-35", 5, 1}},
        {"cups:Laser", {"letter-35", 7, 2}},
        {"preview.pdf", {"a4-35", 3, 1}},
    };
    // Destination and stock both have to match. "preview.pdf" has a line of its own, but for
    // a4-35, so on letter-35 it falls back to the older line. "cups:Laser" finds nothing on a4-35:
    // the line there belongs to another destination, and there is no older one for that stock.
    const struct {
        const char* destination;
        const char* stock;
        std::optional<viewer::SheetMark> mark;
    } cases[] = {
        {"cups:Laser", "letter-35", viewer::SheetMark{"letter-35", 7, 2}},
        {"cups:Other", "letter-35", viewer::SheetMark{"letter-35", 5, 1}},
        {"preview.pdf", "letter-35", viewer::SheetMark{"letter-35", 5, 1}},
        {"preview.pdf", "a4-35", viewer::SheetMark{"a4-35", 3, 1}},
        {"cups:Laser", "a4-35", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewer::mark_for(lines, c.destination, c.stock), c.mark) << c.destination << " " << c.stock;
    }
    // A destination without a line on the stock gets a new one at the end, even though it started
    // from the older line; one that has a line gets it changed in place. The older line keeps its
    // place 5 for the others.
    auto changed = lines;
    viewer::set_mark(changed, "cups:Other", {"letter-35", 6, 1});
    viewer::set_mark(changed, "cups:Laser", {"letter-35", 8, 2});
    EXPECT_EQ(changed, (std::vector<viewer::PlaceLine>{{"", {"letter-35", 5, 1}},
                                                       {"cups:Laser", {"letter-35", 8, 2}},
                                                       {"preview.pdf", {"a4-35", 3, 1}},
                                                       {"cups:Other", {"letter-35", 6, 1}}}));
}

}  // namespace

namespace {

// Where each label of a stream lands, as (sheet, place) counted from 1.
using Landing = std::pair<int, int>;

// Renders the stream as one run and finds the place of each label by its heading text: the text's
// clip is the rectangle of the label it was drawn in, so the place with the same rectangle is
// where it landed. The order is that of the drawn pages and texts.
std::vector<Landing> landings_in_tagview(const std::string& stream, const char* stock, int start)
{
    const viewer::RenderSettings settings{CommandSet::ibm, machine::find_built_in_stock(stock), start};
    const auto pages = viewer::pages_of(test_kit::bytes_of(stream), settings);
    std::vector<Landing> landed;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        for (const auto& text : pages[page].texts) {
            // One text has to match for each label, or the label would be counted twice or not at
            // all. The first label of a disk begins with its name, here "DISK" and a number, and
            // the second with "#2: ".
            if (!text.text.starts_with("DISK") && !text.text.starts_with("#2: ")) {
                continue;
            }
            for (std::size_t place = 0; place < pages[page].labels.size(); ++place) {
                if (text.clip == pages[page].labels[place]) {
                    landed.emplace_back(static_cast<int>(page) + 1, static_cast<int>(place) + 1);
                }
            }
        }
    }
    return landed;
}

// The two labels of a 5.25-inch disk stay on one sheet in tagview as the
// label programs keep them, whatever place the run starts at.
TEST_F(SheetPort, TagviewKeepsADisksLabelsTogetherAsTheProgramsDo)
{
    // A mix of disks with two labels and with one: the two disks with 7 entries take one label
    // each and the others two, which makes 2 + 1 + 2 + 2 + 1 = 8 labels.
    const std::vector<int> entries{60, 7, 60, 110, 7};
    // The late starts make the end of the sheet fall at different points among the disks. From 12
    // the first pair does not fit any more, so the labels go to places 1 to 8 of sheet 2; from 1
    // they take places 1 to 8 of sheet 1.
    for (const int start : {1, 10, 11, 12}) {
        SCOPED_TRACE(start);
        outlet = {};
        files.files.clear();  // each start a first run
        // Collects the same bytes the port gets job by job, since tagview is given the run in one
        // piece and has to find the ends of the disks itself.
        std::string stream;
        std::vector<Landing> by_port;
        {
            const auto printer = port("letter-525", start);
            int number = 0;
            for (const int count : entries) {
                const auto disk = test_kit::label_525(
                    CommandSet::ibm, Disk{.name = "DISK" + std::to_string(++number), .entries = count});
                stream += disk;
                ASSERT_EQ(label(*printer, disk), DeviceFault::none);
            }
        }
        // A sheet is recorded as a range, so it is spread out into single places to compare with
        // the landings. The port must have ended by now, or the last sheet would be missing.
        for (const auto& sheet : outlet.sent) {
            for (int place = sheet.first; place <= sheet.last; ++place) {
                by_port.emplace_back(sheet.number, place);
            }
        }
        EXPECT_EQ(landings_in_tagview(stream, "letter-525", start), by_port);
        // Two empty lists would also compare equal, so the number of labels is checked as well.
        ASSERT_EQ(by_port.size(), 8U);
    }
}

// A label whose print runs past its edges is told once, numbered in the run.
TEST_F(SheetPort, PrintPastALabelsEdgeIsToldOnceALabel)
{
    {
        const auto printer = port("letter-35");
        ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
        // A title of 36 characters is too wide for the label. It comes second of three, so the
        // note has to say "label 2", and the labels before and after it show that those within
        // their edges add no note.
        const auto long_title = test_kit::label_35(CommandSet::epson, Disk{.name = std::string(36, 'T')});
        ASSERT_EQ(label(*printer, long_title), DeviceFault::none);
        ASSERT_EQ(label(*printer, disk_35(3)), DeviceFault::none);
    }
    EXPECT_EQ(notes.about_labels,
              (std::vector<std::string>{"label 2: title runs 0.95 in past the label's right edge"}));
}

}  // namespace
