// Labels on sheets that fill up across runs: which place each disk's labels
// take, when a sheet goes out, what LABELS.NXT says afterwards, and what a
// sheet that cannot go out leaves behind. The sheets go to an outlet that
// records them; LABELS.NXT to the in-memory file store.
#include "viewer/sheet_printer_port.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "machine/memory_file_store.hpp"
#include "machine/printer/printer_options.hpp"
#include "viewer/sheet_drawing.hpp"
#include "tests/kit/label_streams.hpp"
#include "viewer/sheet_places.hpp"
#include "viewer/stream_rendering.hpp"

namespace {

using machine::DeviceFault;
using viewer::CommandSet;
using test_kit::Disk;

struct SentSheet {
    int number;
    int first;
    int last;
    std::string stock;
};

struct Outlet {
    std::vector<SentSheet> sent;
    std::vector<SentSheet> placed;
    DeviceFault refuse = DeviceFault::none;       // what ready() reports at a label's first byte
    DeviceFault refuse_send = DeviceFault::none;  // what send() reports
    bool a4 = false;
};

class RecordingOutlet final : public viewer::SheetOutlet {
public:
    explicit RecordingOutlet(Outlet& record) : record_(record) {}
    DeviceFault ready() override { return record_.refuse; }
    [[nodiscard]] bool takes_a4() const override { return record_.a4; }
    DeviceFault placed(const viewer::Sheet& sheet, const viewer::LabelStock& stock) override
    {
        record_.placed.push_back({sheet.number, sheet.first_place, sheet.last_place(), std::string(stock.name)});
        return DeviceFault::none;
    }
    DeviceFault send(const viewer::Sheet& sheet, const viewer::LabelStock& stock) override
    {
        if (record_.refuse_send != DeviceFault::none) {
            return record_.refuse_send;
        }
        record_.sent.push_back({sheet.number, sheet.first_place, sheet.last_place(), std::string(stock.name)});
        return DeviceFault::none;
    }
    [[nodiscard]] std::string destination() const override { return "queue TEST"; }
    [[nodiscard]] std::string fault_detail() const override { return "TEST: Out of labels"; }

private:
    Outlet& record_;
};

class SheetPort : public ::testing::Test {
protected:
    std::unique_ptr<viewer::SheetPrinterPort> port(const char* stock = "letter-35", std::optional<int> start = {})
    {
        const viewer::LabelStock* chosen = stock != nullptr ? viewer::find_label_stock(stock) : nullptr;
        return std::make_unique<viewer::SheetPrinterPort>(std::make_unique<RecordingOutlet>(outlet),
                                                          viewer::SheetChoice{chosen, start, {}}, files, notes);
    }

    static DeviceFault label(machine::PrinterPort& printer, const std::string& bytes)
    {
        const auto sent = printer.send(test_kit::bytes_of(bytes));
        return sent != DeviceFault::none ? sent : printer.end_job();
    }
    static std::string disk_35(int number)
    {
        return test_kit::label_35(CommandSet::epson, Disk{.name = "DISK " + std::to_string(number)});
    }

    [[nodiscard]] std::string next_place() const
    {
        const auto found = files.files.find("LABELS.NXT");
        return found == files.files.end() ? "(none)" : std::string(found->second.begin(), found->second.end());
    }
    void store_next_place(const std::string& record) { files.files["LABELS.NXT"].assign(record.begin(), record.end()); }

    Outlet outlet;
    machine::MemoryFileStore files;
    viewer::SheetNotes notes;
};

TEST_F(SheetPort, LabelsFillTheSheetWhichGoesOutWhenFullAndTheRestAtTheEnd)
{
    {
        const auto printer = port();
        for (int disk = 1; disk <= 11; ++disk) {
            ASSERT_EQ(label(*printer, disk_35(disk)), DeviceFault::none);
        }
        ASSERT_EQ(outlet.sent.size(), 1U);
        EXPECT_EQ(outlet.sent[0].last, 9);
        EXPECT_EQ(next_place(), "\"letter-35\",\"3\",\"2\"\r\n");
    }
    ASSERT_EQ(outlet.sent.size(), 2U);
    EXPECT_EQ(outlet.sent[1].number, 2);
    EXPECT_EQ(outlet.sent[1].first, 1);
    EXPECT_EQ(outlet.sent[1].last, 2);
    EXPECT_EQ(notes.sent, (std::vector<std::string>{"sheet 1 of letter-35: places 1-9 to queue TEST",
                                                    "sheet 2 of letter-35: places 1-2 to queue TEST"}));
    EXPECT_TRUE(notes.not_sent.empty());
    EXPECT_EQ(next_place(), "\"letter-35\",\"3\",\"2\"\r\n");
}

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
    EXPECT_EQ(next_place(), "\"letter-35\",\"6\",\"3\"\r\n");
}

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
        files.files.clear();
        outlet = Outlet{};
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

TEST_F(SheetPort, TheLabelsOfOneDiskStayOnOneSheet)
{
    store_next_place("\"letter-525\",\"12\",\"1\"\r\n");
    const auto two_labels = test_kit::label_525(CommandSet::epson, Disk{.name = "BIG", .entries = 80});
    {
        const auto printer = port("letter-525");
        ASSERT_EQ(label(*printer, two_labels), DeviceFault::none);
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
    outlet.refuse = DeviceFault::printer_not_ready;
    EXPECT_EQ(printer->send(test_kit::bytes_of(disk_35(1))), DeviceFault::printer_not_ready);
    EXPECT_EQ(printer->fault_detail(), "TEST: Out of labels");
    EXPECT_EQ(next_place(), "(none)");
    outlet.refuse = DeviceFault::none;
    ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
    EXPECT_EQ(next_place(), "\"letter-35\",\"2\",\"1\"\r\n");
}

TEST_F(SheetPort, ASheetThatCannotGoOutKeepsItsLabelsAndTheLabelThatFilledItIsNotPlaced)
{
    store_next_place("\"letter-35\",\"8\",\"1\"\r\n");
    const auto printer = port();
    ASSERT_EQ(label(*printer, disk_35(8)), DeviceFault::none);
    outlet.refuse_send = DeviceFault::write_fault;
    EXPECT_EQ(label(*printer, disk_35(9)), DeviceFault::write_fault);
    EXPECT_EQ(printer->fault_detail(), "TEST: Out of labels");
    EXPECT_EQ(next_place(), "\"letter-35\",\"9\",\"1\"\r\n");
    outlet.refuse_send = DeviceFault::none;
    ASSERT_EQ(label(*printer, disk_35(9)), DeviceFault::none);
    ASSERT_EQ(outlet.sent.size(), 1U);
    EXPECT_EQ(outlet.sent[0].first, 8);
    EXPECT_EQ(outlet.sent[0].last, 9);
    EXPECT_EQ(next_place(), "\"letter-35\",\"1\",\"2\"\r\n");
}

TEST_F(SheetPort, ALastSheetThatCannotGoOutIsReportedAndItsPlacesStayFree)
{
    store_next_place("\"letter-35\",\"3\",\"4\"\r\n");
    {
        const auto printer = port();
        ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
        ASSERT_EQ(label(*printer, disk_35(2)), DeviceFault::none);
        EXPECT_EQ(next_place(), "\"letter-35\",\"5\",\"4\"\r\n");
        outlet.refuse_send = DeviceFault::write_fault;
    }
    EXPECT_TRUE(notes.sent.empty());
    EXPECT_EQ(notes.not_sent,
              std::vector<std::string>{"sheet 4 of letter-35: places 3-4 to queue TEST failed: TEST: Out of labels"});
    EXPECT_EQ(next_place(), "\"letter-35\",\"3\",\"4\"\r\n");
}

TEST_F(SheetPort, ABrokenNextPlaceFileIsAFaultUntilStartSaysWhere)
{
    store_next_place("\"letter-35\",\"x\",\"1\"\r\n");
    const auto printer = port();
    EXPECT_EQ(label(*printer, disk_35(1)), DeviceFault::general_failure);
    EXPECT_EQ(printer->fault_detail(), "LABELS.NXT: no stock, place and sheet; see --start");
    EXPECT_EQ(next_place(), "\"letter-35\",\"x\",\"1\"\r\n") << "the file is left as it was";
}

TEST_F(SheetPort, ANextPlaceFileThatCannotBeWrittenIsAFaultWithItsReason)
{
    files.faults.open_output = EROFS;
    const auto printer = port();
    EXPECT_EQ(label(*printer, disk_35(1)), DeviceFault::write_protected);
    EXPECT_EQ(printer->fault_detail(), "LABELS.NXT: Read-only file system");
}

TEST_F(SheetPort, WithoutAStockTheSheetsSuitTheLabelsAndThePaper)
{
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
        machine::PrinterOptions options;
        options.stock = stock;
        options.start = start;
        return options;
    };
    for (const auto& stock : viewer::label_stocks()) {
        SCOPED_TRACE(stock.name);
        if (!stock.sheet) {
            EXPECT_TRUE(machine::options_problem("labels.pdf", with_start(stock.name, 2)).has_value());
            continue;
        }
        const auto drawn = viewer::pages_for_printing({}, viewer::CommandSet::ibm, stock, 1).front().labels.size();
        const int places = static_cast<int>(drawn);
        EXPECT_EQ(machine::options_problem("labels.pdf", with_start(stock.name, places)), std::nullopt);
        const auto beyond = machine::options_problem("labels.pdf", with_start(stock.name, places + 1));
        ASSERT_TRUE(beyond.has_value());
        EXPECT_NE(beyond->find(std::to_string(places) + " labels"), std::string::npos) << *beyond;
    }
}

TEST(NextPlaceRecord, ReadsWhatItWritesAndNothingElse)
{
    const viewer::SheetMark mark{"a4-525", 14, 12};
    EXPECT_EQ(viewer::parse_next_place(viewer::next_place_record(mark)), mark);
    for (const char* broken : {"", "\"letter-35\"\r\n", "\"letter-35\",\"0\",\"1\"\r\n", "\"letter-35\",\"3\",\"-1\"",
                               "\"letter-35\",\"3\",\"1\",\"9\"", "\"\",\"3\"", "\"letter-35\",\"3\"\r\nmore\r\n"}) {
        EXPECT_FALSE(viewer::parse_next_place(broken)) << broken;
    }
}

}  // namespace

namespace {

// Where each label of a stream lands, as (sheet, place) counted from 1.
using Landing = std::pair<int, int>;

std::vector<Landing> landings_in_tagview(const std::string& stream, const char* stock, int start)
{
    const viewer::RenderSettings settings{CommandSet::ibm, viewer::find_label_stock(stock), start};
    const auto pages = viewer::pages_of(test_kit::bytes_of(stream), settings);
    std::vector<Landing> landed;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        for (const auto& text : pages[page].texts) {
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
    const std::vector<int> entries{60, 7, 60, 110, 7};
    for (const int start : {1, 10, 11, 12}) {
        SCOPED_TRACE(start);
        outlet = {};
        files.files.clear();  // each start a first run
        std::string stream;
        std::vector<Landing> by_port;
        {
            const auto printer = port("letter-525", start);
            int number = 0;
            for (const int count : entries) {
                const auto disk = test_kit::label_525(CommandSet::ibm, Disk{.name = "DISK" + std::to_string(++number),
                                                                             .entries = count});
                stream += disk;
                ASSERT_EQ(label(*printer, disk), DeviceFault::none);
            }
        }
        for (const auto& sheet : outlet.sent) {
            for (int place = sheet.first; place <= sheet.last; ++place) {
                by_port.emplace_back(sheet.number, place);
            }
        }
        EXPECT_EQ(landings_in_tagview(stream, "letter-525", start), by_port);
        ASSERT_EQ(by_port.size(), 8U);
    }
}

// A label whose print runs past its edges is told once, numbered in the run.
TEST_F(SheetPort, PrintPastALabelsEdgeIsToldOnceALabel)
{
    {
        const auto printer = port("letter-35");
        ASSERT_EQ(label(*printer, disk_35(1)), DeviceFault::none);
        const auto long_title = test_kit::label_35(CommandSet::epson, Disk{.name = std::string(36, 'T')});
        ASSERT_EQ(label(*printer, long_title), DeviceFault::none);
        ASSERT_EQ(label(*printer, disk_35(3)), DeviceFault::none);
    }
    EXPECT_EQ(notes.about_labels,
              (std::vector<std::string>{"label 2: title runs 0.95 in past the label's right edge"}));
}

}  // namespace
