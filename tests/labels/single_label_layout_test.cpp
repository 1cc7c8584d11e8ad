/*
 * Prints disk labels through print_label_35 on a bench with a simulated printer and compares the
 * bytes sent with what each command set should produce. A test loads the bench with disk_of,
 * prints once, then checks the printed stream, the run's work count and the number of ended jobs.
 * One suite compares whole streams; the entry-count suite walks the stream with a LineReader, so
 * its reads must follow print order. The others check paper feed, long texts and a printer fault
 * against a fixed total or a second stream.
 */
#include "labels/single_label_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "console/run_error.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/labels/label_bench.hpp"
#include "tests/labels/paper_feed.hpp"

namespace {

using namespace std::string_literals;
using label_testing::line_ends;
using label_testing::LineReader;
using label_testing::with_texts_swapped;
using record::PrinterVariant;

const std::string dashes(39, '-');

// The free byte count is fixed here because the closing lines expected below spell it out, with a
// blank in front of the number.
struct Bench35 : label_testing::LabelBench {
    Bench35() : LabelBench(programs::tagscrsl_profile()) { run.bytes_free = 1457664; }
};

// A disk of seven entries, the label of both command sets byte for byte.
const std::string first_three = "AUTOEXECBAT   COMMAND COM   CONFIG  SYS   ";
// A text is 13 columns wide and one blank follows it, so a name takes 14 columns and a full line
// of three takes 42, trailing blank included.
const std::string next_three = "README  TXT   GAMES         LETTER  DOC   ";
// A line that is not full ends after its last name; nothing pads it to the width of three.
const std::string seventh = "BUDGET  WK1   ";

struct WorkedExample {
    const char* name;
    PrinterVariant variant;
    std::string printed;
};

// GoogleTest builds a new fixture object for each test, so each command set starts on a bench of
// its own.
class WorkedExamples35 : public ::testing::TestWithParam<WorkedExample> {
protected:
    void SetUp() override
    {
        bench.texts({"AUTOEXECBAT  ", "COMMAND COM  ", "CONFIG  SYS  ", "README  TXT  ", "GAMES        ",
                     "LETTER  DOC  ", "BUDGET  WK1  "});
        bench.disk_of(7);
    }

    Bench35 bench;
};

TEST_P(WorkedExamples35, LabelByteForByte)
{
    labels::print_label_35(bench.run, GetParam().variant);
    EXPECT_EQ(bench.m.printed(), GetParam().printed);
    // Seven entries fill two lines of three, and the count ends at 2 * 3 = 6, not at 7.
    EXPECT_EQ(bench.run.work_count, 6);
    EXPECT_EQ(bench.m.printer.jobs_ended, 1u);
}

// Three name lines and 27 bare line ends make up the 30 name lines. The Epson stream holds a zero
// byte after ESC S, so that literal needs its s suffix: read as a plain C string it would end
// there. The IBM stream sends ESC 2 again ahead of the first name and closes with a longer reset.
INSTANTIATE_TEST_SUITE_P(
    BothKinds, WorkedExamples35,
    ::testing::Values(WorkedExample{"Ibm", PrinterVariant::ibm,
                                    "\x1b\x45\x1b\x47\x1b\x30"
                                    "WORK DISK\r\n"s +
                                        "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f" + dashes + "\r\n" + "\x1b\x32" +
                                        first_three + "\r\n" + next_three + "\r\n" + seventh + "\r\n" + line_ends(27) +
                                        dashes + "\r\n" + " 1457664  Free. Library of J. SMITH\r\n" + "\x0d\x0a" +
                                        line_ends(5) + "\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40\x18\x0d\x0a"},
                      WorkedExample{"Epson", PrinterVariant::epson,
                                    "\x1b\x45\x1b\x47\x1b\x30"
                                    "WORK DISK\r\n"s +
                                        "\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"s + dashes + "\r\n" + first_three +
                                        "\r\n" + next_three + "\r\n" + seventh + "\r\n" + line_ends(27) + dashes +
                                        "\r\n" + " 1457664 Free Lib. of J. SMITH\r\n" + "\x0d\x0a" + line_ends(5) +
                                        "\x1b\x40\x0d\x0a"}),
    [](const auto& each) { return std::string(each.param.name); });

// The shape of the label for entry counts at every boundary.

struct CountCase35 {
    // Minus one stands for an empty disk, whose label still has its 30 name lines, all blank.
    int entries;
    std::string names_per_line;  // one digit for each of the 30 name lines
    // Stops at 30 lines * 3 names = 90, however many entries the disk has.
    int last_printed;
    // True from 91 entries on, where a name no longer fits; 90 fill the label exactly and do not
    // count as full.
    bool full_disk;
    // The largest multiple of three not above the entry count, even past the names printed: 89
    // gives 87, and 128 gives 126 although only 90 are printed. An empty disk leaves -1.
    int work_count_after;
};

std::string closing_line(PrinterVariant variant, bool full_disk)
{
    if (variant == PrinterVariant::ibm) {
        return " 1457664  Free. Library of J. SMITH";
    }
    // A full disk changes only the Epson wording, and there only by the period after Free.
    return full_disk ? " 1457664 Free. Lib. of J. SMITH" : " 1457664 Free Lib. of J. SMITH";
}

// The lines after the closing line, the empty text after the last line end
// included: six line ends at the list spacing, the reset, one at 1/6 inch.
std::vector<std::string> lines_after_closing(PrinterVariant variant)
{
    if (variant == PrinterVariant::ibm) {
        return {"", "", "", "", "", "", "\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40\x18", ""};
    }
    return {"", "", "", "", "", "", "\x1b\x40", ""};
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<CountCase35, PrinterVariant>>& info)
{
    const CountCase35& c = std::get<0>(info.param);
    // A test name may not hold a minus sign, so a negative count becomes "empty"; 89 under IBM
    // becomes 89_entries_ibm.
    return (c.entries < 0 ? "empty"s : std::to_string(c.entries) + "_entries"s) +
           (std::get<1>(info.param) == PrinterVariant::ibm ? "_ibm" : "_epson");
}

class EntryCounts35 : public ::testing::TestWithParam<std::tuple<CountCase35, PrinterVariant>> {};

TEST_P(EntryCounts35, LabelHoldsItsEntriesAndEndsAsItShould)
{
    const auto& [c, variant] = GetParam();
    // The loop below reads one line per digit, so a string of another length would put the later
    // reads out of step.
    ASSERT_EQ(c.names_per_line.size(), 30u);
    const bool ibm = variant == PrinterVariant::ibm;
    Bench35 bench;
    bench.disk_of(c.entries);
    labels::print_label_35(bench.run, variant);

    LineReader lines(bench.m.printed());
    EXPECT_EQ(lines.next(),
              "\x1b\x45\x1b\x47\x1b\x30"
              "WORK DISK");
    EXPECT_EQ(
        lines.next(),
        (ibm ? "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f"s : "\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"s) + dashes);
    // Number of the next entry expected, carried on from line to line.
    int entry = 1;
    for (std::size_t line = 0; line < c.names_per_line.size(); ++line) {
        const int names = c.names_per_line[line] - '0';
        // No line end separates the second ESC 2 from the first name, so it belongs to the first
        // name line, even when that line is blank.
        const std::string lead = ibm && line == 0 ? "\x1b\x32" : "";
        // With zero names the range runs from entry to entry - 1, which is empty, so the line must
        // be blank.
        EXPECT_EQ(lines.next(), lead + label_testing::label_texts(entry, entry + names - 1, " "))
            << "name line " << line + 1;
        entry += names;
    }
    // For 89 entries, 29 lines of three and one of two leave entry at 90, so 89 was the last
    // printed.
    EXPECT_EQ(entry - 1, c.last_printed);
    EXPECT_EQ(lines.next(), dashes);
    EXPECT_EQ(lines.next(), closing_line(variant, c.full_disk));
    for (const auto& expected : lines_after_closing(variant)) {
        EXPECT_EQ(lines.next(), expected);
    }
    EXPECT_EQ(lines.left(), 0u) << "nothing after the end sequence";
    EXPECT_EQ(bench.run.work_count, c.work_count_after);
    EXPECT_EQ(bench.m.printer.jobs_ended, 1u);
}

// The counts lie around a full line and a full label: 89 leaves one place, 90 none, and 91 is one
// name too many. Combine runs the seven cases under both command sets, 14 tests in all.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, EntryCounts35,
    ::testing::Combine(::testing::Values(CountCase35{-1, "000000000000000000000000000000", 0, false, -1},
                                         CountCase35{1, "100000000000000000000000000000", 1, false, 0},
                                         CountCase35{3, "300000000000000000000000000000", 3, false, 3},
                                         CountCase35{89, "333333333333333333333333333332", 89, false, 87},
                                         CountCase35{90, "333333333333333333333333333333", 90, false, 90},
                                         CountCase35{91, "333333333333333333333333333333", 90, true, 90},
                                         CountCase35{128, "333333333333333333333333333333", 90, true, 126}),
                       ::testing::Values(PrinterVariant::ibm, PrinterVariant::epson)),
    case_name);

// Under the Epson command set the label moves the paper by its pitch of 3
// inches: 9/72 for the title, 39 line ends of 5/72 and one of 12/72.
class EpsonPaperFeed35 : public ::testing::TestWithParam<int> {};

TEST_P(EpsonPaperFeed35, LabelMovesThePaper216Of72Inch)
{
    Bench35 bench;
    bench.disk_of(GetParam());
    labels::print_label_35(bench.run, PrinterVariant::epson);
    // Blank name lines feed paper like printed ones, so 9 + 39 * 5 + 12 = 216 holds for every
    // count. The 39 are two dashed lines, 30 name lines, the closing line and six blank lines.
    EXPECT_EQ(label_testing::epson_paper_feed(bench.m.printed()), 216);
}

INSTANTIATE_TEST_SUITE_P(Counts, EpsonPaperFeed35, ::testing::Values(-1, 7, 89, 90, 91), [](const auto& test_case) {
    return test_kit::readable(std::to_string(test_case.param)) + "_entries";
});

// The longest texts a label carries still leave every line short of the
// channel's 80 columns: the stream is the one of short texts with the texts
// swapped, no line end added anywhere.
class LongestTexts35 : public ::testing::TestWithParam<std::tuple<int, PrinterVariant>> {};

TEST_P(LongestTexts35, NoLineReachesTheLastColumn)
{
    const auto [entries, variant] = GetParam();
    Bench35 short_texts;
    short_texts.disk_of(entries);
    labels::print_label_35(short_texts.run, variant);

    Bench35 longest;
    longest.disk_of(entries);
    // The name has 36 characters and the owner 23, so the IBM closing line grows to 27 + 23 = 50.
    longest.run.disk_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    longest.run.settings.owner_name = "Bartholomew Q. Whitaker";
    labels::print_label_35(longest.run, variant);

    std::string expected = short_texts.m.printed();
    expected = with_texts_swapped(expected, "WORK DISK", longest.run.disk_name);
    expected = with_texts_swapped(expected, "J. SMITH", longest.run.settings.owner_name);
    EXPECT_EQ(longest.m.printed(), expected);
    // Column 0 means the label leaves the printer at the start of a line, ready for the next one.
    EXPECT_EQ(longest.m.con.printer_column(), 0);
}

// With 91 entries the Epson closing line takes its full-disk wording, so both wordings are tried.
INSTANTIATE_TEST_SUITE_P(Counts, LongestTexts35,
                         ::testing::Combine(::testing::Values(7, 91),
                                            ::testing::Values(PrinterVariant::ibm, PrinterVariant::epson)),
                         [](const auto& test_case) {
                             return test_kit::readable(std::to_string(std::get<0>(test_case.param))) +
                                    (std::get<1>(test_case.param) == PrinterVariant::ibm ? "_ibm" : "_epson");
                         });

// A printer fault breaks the label off where it happens: what was sent
// stays sent, no end sequence follows and the job is not handed on.
struct FaultCase35 {
    const char* name;
    std::string cut_in;  // the fault comes in the middle of the first item holding this
    int work_count_after;
};

class PrinterFault35 : public ::testing::TestWithParam<FaultCase35> {};

TEST_P(PrinterFault35, RaisesTheRunErrorAndSendsNoMore)
{
    const auto& c = GetParam();
    // A run without a fault supplies the reference stream, and the cut position is taken from it.
    Bench35 whole;
    whole.disk_of(7);
    labels::print_label_35(whole.run, PrinterVariant::epson);
    const std::string full = whole.m.printed();
    // The closing-line item has 13 characters and 13 / 2 = 6, so the stream must stop right after
    // "Free L".
    const std::size_t cut = full.find(c.cut_in) + c.cut_in.size() / 2;
    ASSERT_LT(cut, full.size());

    Bench35 broken;
    broken.disk_of(7);
    broken.m.printer.fail_after = cut;
    broken.m.printer.fault = machine::DeviceFault::printer_not_ready;
    try {
        labels::print_label_35(broken.run, PrinterVariant::epson);
        // FAIL returns from the test, so the checks after the try block run only once a RunError
        // was caught.
        FAIL() << "no run-time error";
    } catch (const console::RunError& error) {
        EXPECT_EQ(error.number(), 24);
    }
    EXPECT_EQ(broken.m.printed(), full.substr(0, cut));
    EXPECT_EQ(broken.run.work_count, c.work_count_after);
    EXPECT_EQ(broken.m.printer.jobs_ended, 0u);
}

// The text of the second case occurs only in the Epson wording for a disk that is not full, which
// is what the test prints with its seven entries.
INSTANTIATE_TEST_SUITE_P(Table, PrinterFault35,
                         ::testing::Values(FaultCase35{"SecondEntry", label_testing::numbered_label_text(2), 6},
                                           FaultCase35{"ClosingLine", "Free Lib. of ", 6}),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
