/*
 * Checks the labels that print_label_525 sends to a simulated printer: one label for up to 55
 * entries, and a second one titled "#2:" for up to 110. Tests fill a bench, print under the IBM or
 * Epson command set and compare the stream, the work count and the ended jobs. The entry-count
 * suite passes one LineReader from the first label to the second, so the entry number returned for
 * one label is where the next must start. The other suites cover the date, paper feed, long texts
 * and printer faults.
 */
#include "labels/two_label_layout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "console/run_error.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/labels/label_bench.hpp"
#include "tests/labels/paper_feed.hpp"

namespace {

using namespace std::string_literals;
using label_testing::LabelBench;
using label_testing::line_ends;
using label_testing::LineReader;
using label_testing::with_texts_swapped;
using record::PrinterVariant;

const std::string dashes(63, '-');

// Shared base for the suites that need a bench but not the seven named files; the entries are left
// to the derived class or the test.
class TwoLabelLayout : public ::testing::Test {
protected:
    void print(PrinterVariant variant) { labels::print_label_525(bench.run, variant); }

    LabelBench bench{programs::tagscr21_profile()};
};

// A disk of seven entries, the label of both command sets byte for byte.
const std::string first_five = "AUTOEXECBAT  COMMAND COM  CONFIG  SYS  README  TXT  GAMES        ";
// Texts stand side by side at 13 columns each, with no extra blank between them, so five names
// take 65 columns.
const std::string last_two = "LETTER  DOC  BUDGET  WK1  ";

// Gives the entries real file names, so that the expected streams can be written out in full.
class SevenEntries : public TwoLabelLayout {
protected:
    void SetUp() override
    {
        bench.texts({"AUTOEXECBAT  ", "COMMAND COM  ", "CONFIG  SYS  ", "README  TXT  ", "GAMES        ",
                     "LETTER  DOC  ", "BUDGET  WK1  "});
        bench.disk_of(7);
    }
};

struct WorkedExample {
    const char* name;
    PrinterVariant variant;
    std::string printed;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base and make its members
// ambiguous.
class WorkedExamples : public SevenEntries, public ::testing::WithParamInterface<WorkedExample> {};

TEST_P(WorkedExamples, LabelByteForByte)
{
    print(GetParam().variant);
    EXPECT_EQ(bench.m.printed(), GetParam().printed);
    // Seven entries fill one line of five, and the count ends at that full line.
    EXPECT_EQ(bench.run.work_count, 5);
    EXPECT_EQ(bench.m.printer.jobs_ended, 1u);
}

// Two name lines and nine bare line ends make up the 11 name lines. The Epson setup string holds a
// zero byte and keeps it only through its s suffix. The closing lines differ in spacing and
// capitals as well: IBM has "Bytes free", Epson "Bytes Free" with wider gaps.
INSTANTIATE_TEST_SUITE_P(
    BothKinds, WorkedExamples,
    ::testing::Values(WorkedExample{"Ibm", PrinterVariant::ibm,
                                    "\x1b\x78\x31\x1b\x45\x1b\x47\x1b\x30"
                                    "WORK DISK\r\n"s +
                                        "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f" + dashes + "\r\n" + "\x1b\x32" +
                                        first_five + "\r\n" + last_two + "\r\n" + line_ends(9) + dashes + "\r\n" +
                                        "03-15-1988 362496  Bytes free Library of J. SMITH\r\n" + line_ends(4) +
                                        "\x1b\x78\x30\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12"
                                        "\x1b\x30\x18\x0d\x0a"},
                      WorkedExample{"Epson", PrinterVariant::epson,
                                    "\x1b\x78\x31\x1b\x45\x1b\x47\x1b\x30"
                                    "WORK DISK\r\n"s +
                                        "\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"s + dashes + "\r\n" + first_five +
                                        "\r\n" + last_two + "\r\n" + line_ends(9) + dashes + "\r\n" +
                                        "03-15-1988   362496 Bytes Free    Library of J. SMITH\r\n" + line_ends(1) +
                                        "\x1b\x40\x0d\x0a\x0d\x0a"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(SevenEntries, DateIsTodaysWhenTheLabelIsPrinted)
{
    // The clock is changed after SetUp has filled the disk and before printing, so a date taken
    // any earlier would fail the test.
    bench.m.clock.date = {1989, 12, 1};
    print(PrinterVariant::ibm);
    // The leading line end ties the match to the start of the closing line. The month comes first,
    // and month and day have two digits each.
    EXPECT_NE(bench.m.printed().find("\r\n12-01-1989 362496  Bytes free "), std::string::npos);
}

// The shape of the labels for entry counts at every boundary.

enum class Closing { single, first_of_two, second, second_full };

// What is expected of one label; a case with more than 55 entries carries two of these.
struct LabelShape {
    std::string names_per_line;  // one digit for each of the 11 name lines
    // Decides both the wording of the closing line and the feeds and resets that follow it.
    Closing closing;
};

struct CountCase {
    // Minus one stands for an empty disk, which still gets one label with blank name lines.
    int entries;
    LabelShape first;
    // Empty up to 55 entries, the 11 lines * 5 names that the first label holds.
    std::optional<LabelShape> second;
    // The largest multiple of five not above the entry count: 59 gives 55, 60 gives 60 and 109
    // gives 105. It runs on across both labels, and an empty disk leaves -1.
    int work_count_after;
};

std::string closing_line(PrinterVariant variant, Closing closing)
{
    if (variant == PrinterVariant::epson) {
        // Epson knows two wordings: one for a label that stands alone and one for both labels of a
        // pair, whether or not the second is full.
        return closing == Closing::single ? "03-15-1988   362496 Bytes Free    Library of J. SMITH"
                                          : "03-15-1988 362496  Bytes free Library of J. SMITH";
    }
    // The IBM wordings differ only in what stands between "free" and "Library": one blank, a
    // period, or two blanks. A full second label goes back to the single blank of a lone label.
    switch (closing) {
    case Closing::single: return "03-15-1988 362496  Bytes free Library of J. SMITH";
    case Closing::first_of_two: return "03-15-1988 362496  Bytes free.Library of J. SMITH";
    case Closing::second: return "03-15-1988 362496  Bytes free  Library of J. SMITH";
    case Closing::second_full: return "03-15-1988 362496  Bytes free Library of J. SMITH";
    }
    // The switch covers all four enumerators, so this return serves only to give the function a
    // value on its last path.
    return {};
}

// The lines between a label's closing line and the next title, or the end
// of the stream (the empty text after the last line end). On the IBM kind
// the last line end of each is fed at 1/8 inch (ESC 0).
std::vector<std::string> lines_after_closing(PrinterVariant variant, Closing closing)
{
    if (variant == PrinterVariant::epson) {
        // The first label of a pair feeds as many lines as a lone one, but its list is one item
        // shorter: the text after its last line end is the next title, not the empty end of the
        // stream.
        if (closing == Closing::first_of_two) {
            return {"", "\x1b\x40", ""};
        }
        return {"", "\x1b\x40", "", ""};
    }
    const std::string blank;
    switch (closing) {
    case Closing::single:
        return {blank, blank, blank, blank, "\x1b\x78\x30\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x30\x18", blank};
    case Closing::first_of_two: return {blank, blank, blank, blank, "\x1b\x30"};
    // Same feeds as a lone label, but the end sequence lacks the ESC x 0 that a lone label sends
    // first.
    case Closing::second:
        return {blank, blank, blank, blank, "\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x30\x18", blank};
    // A full second label sends its reset one line earlier and puts ESC 0 on a line of its own;
    // the number of line ends stays at five.
    case Closing::second_full:
        return {blank, blank, blank, "\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12", "\x1b\x30\x18", blank};
    }
    return {};
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<CountCase, PrinterVariant>>& info)
{
    const CountCase& c = std::get<0>(info.param);
    // The minus sign of -1 is not allowed in a test name, so that case is called "empty"; 56 under
    // Epson becomes 56_entries_epson.
    return (c.entries < 0 ? "empty"s : std::to_string(c.entries) + "_entries"s) +
           (std::get<1>(info.param) == PrinterVariant::ibm ? "_ibm" : "_epson");
}

class EntryCounts : public ::testing::TestWithParam<std::tuple<CountCase, PrinterVariant>> {
protected:
    // One label from its title to the line before the next title; returns
    // the number of the first entry after it.
    static int read_label(LineReader& lines, PrinterVariant variant, const std::string& title, const LabelShape& shape,
                          int first_entry)
    {
        const bool ibm = variant == PrinterVariant::ibm;
        // The checks in this function are EXPECT and not ASSERT, because a fatal assertion needs a
        // function returning void. After a mismatch the reading goes on.
        EXPECT_EQ(lines.next(), title);
        EXPECT_EQ(
            lines.next(),
            (ibm ? "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f"s : "\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"s) + dashes);
        int entry = first_entry;
        for (std::size_t line = 0; line < shape.names_per_line.size(); ++line) {
            const int names = shape.names_per_line[line] - '0';
            // The IBM stream sends ESC 2 once more with no line end behind it, so it leads the
            // first name line of each label.
            const std::string lead = ibm && line == 0 ? "\x1b\x32" : "";
            // A digit of 0 gives the range entry to entry - 1, which is empty, and so a blank
            // line.
            EXPECT_EQ(lines.next(), lead + label_testing::label_texts(entry, entry + names - 1))
                << "name line " << line + 1;
            entry += names;
        }
        EXPECT_EQ(lines.next(), dashes);
        EXPECT_EQ(lines.next(), closing_line(variant, shape.closing));
        for (const auto& expected : lines_after_closing(variant, shape.closing)) {
            EXPECT_EQ(lines.next(), expected);
        }
        // Equals first_entry plus the sum of the digits: a full first label returns 1 + 55 = 56.
        return entry;
    }
};

TEST_P(EntryCounts, LabelsHoldTheirEntriesAndEndAsTheyShould)
{
    const auto& [c, variant] = GetParam();
    // Each digit stands for one line read, so the length has to be right before reading starts.
    ASSERT_EQ(c.first.names_per_line.size(), 11u);
    LabelBench bench{programs::tagscr21_profile()};
    bench.disk_of(c.entries);
    labels::print_label_525(bench.run, variant);

    LineReader lines(bench.m.printed());
    // Only the first title is preceded by ESC x 1; the second label begins at ESC E.
    const int next = read_label(lines, variant,
                                "\x1b\x78\x31\x1b\x45\x1b\x47\x1b\x30"
                                "WORK DISK",
                                c.first, 1);
    if (c.second) {
        ASSERT_EQ(c.second->names_per_line.size(), 11u);
        // Under IBM a cancel byte and resets come between the labels, on the same line as the
        // second title. Epson needs none here, as its first label already ended with ESC @.
        const std::string between = variant == PrinterVariant::ibm ? "\x18\x1b\x48\x1b\x32\x1b\x54\x12" : "";
        const int after = read_label(lines, variant,
                                     between +
                                         "\x1b\x45\x1b\x47\x1b\x30"
                                         "#2: WORK DISK",
                                     *c.second, next);
        // For 57 entries the first label returns 56 and the second adds two, giving 58 = 57 + 1:
        // no entry was skipped or printed twice.
        EXPECT_EQ(after, c.entries + 1);
    } else {
        // An empty disk counts as zero entries here, so the next entry is still number 1 and not
        // 0.
        EXPECT_EQ(next, std::max(c.entries, 0) + 1);
    }
    EXPECT_EQ(lines.left(), 0u) << "nothing after the end sequence";
    EXPECT_EQ(bench.run.work_count, c.work_count_after);
    EXPECT_EQ(bench.m.printer.jobs_ended, 1u);
}

// The counts lie around a full line, a full first label and a full second one. At 56 the second
// label appears with a single name, and at 110 its closing changes to second_full.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, EntryCounts,
    ::testing::Combine(
        ::testing::Values(
            CountCase{-1, {"00000000000", Closing::single}, std::nullopt, -1},
            CountCase{1, {"10000000000", Closing::single}, std::nullopt, 0},
            CountCase{5, {"50000000000", Closing::single}, std::nullopt, 5},
            CountCase{54, {"55555555554", Closing::single}, std::nullopt, 50},
            CountCase{55, {"55555555555", Closing::single}, std::nullopt, 55},
            CountCase{56, {"55555555555", Closing::first_of_two}, LabelShape{"10000000000", Closing::second}, 55},
            CountCase{57, {"55555555555", Closing::first_of_two}, LabelShape{"20000000000", Closing::second}, 55},
            CountCase{59, {"55555555555", Closing::first_of_two}, LabelShape{"40000000000", Closing::second}, 55},
            CountCase{60, {"55555555555", Closing::first_of_two}, LabelShape{"50000000000", Closing::second}, 60},
            CountCase{109, {"55555555555", Closing::first_of_two}, LabelShape{"55555555554", Closing::second}, 105},
            // Also a disk of 120 entries: the catalogue holds 128 texts, the
            // run hands the layout the count capped at 110.
            CountCase{
                110, {"55555555555", Closing::first_of_two}, LabelShape{"55555555555", Closing::second_full}, 110}),
        ::testing::Values(PrinterVariant::ibm, PrinterVariant::epson)),
    case_name);

// Under the Epson command set every label moves the paper 1.5 inch.
class EpsonPaperFeed : public TwoLabelLayout, public ::testing::WithParamInterface<int> {};

TEST_P(EpsonPaperFeed, EveryLabelMovesThePaper108Of72Inch)
{
    bench.disk_of(GetParam());
    print(PrinterVariant::epson);
    const std::string printed = bench.m.printed();
    // The ESC codes are part of the search text, so the position found is where the second label's
    // own commands begin, not where its visible title does.
    const std::size_t second_title = printed.find(
        "\x1b\x45\x1b\x47\x1b\x30"
        "#2: ");
    if (GetParam() <= 55) {
        ASSERT_EQ(second_title, std::string::npos);
        // The title feeds 9/72, then 15 line ends of 5/72 follow, and two of 12/72 after the
        // reset: 9 + 75 + 24 = 108.
        EXPECT_EQ(label_testing::epson_paper_feed(printed), 108);
    } else {
        ASSERT_NE(second_title, std::string::npos);
        // Each label is measured alone, so a short first label cannot be made up for by a long
        // second one.
        EXPECT_EQ(label_testing::epson_paper_feed(printed.substr(0, second_title)), 108);
        EXPECT_EQ(label_testing::epson_paper_feed(printed.substr(second_title)), 108);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, EpsonPaperFeed, ::testing::Values(-1, 7, 55, 56, 60, 110), [](const auto& test_case) {
    return test_kit::readable(std::to_string(test_case.param)) + "_entries";
});

// The longest texts a label carries still leave every line short of the
// channel's 80 columns: the stream is the one of short texts with the texts
// swapped, no line end added anywhere.
class LongestTexts : public ::testing::TestWithParam<std::tuple<int, PrinterVariant>> {};

// The longest closing line is the Epson one of a lone label: 46 columns up to the owner, plus 23
// for the name, makes 69.
TEST_P(LongestTexts, NoLineReachesTheLastColumn)
{
    const auto [entries, variant] = GetParam();
    LabelBench short_texts{programs::tagscr21_profile()};
    short_texts.disk_of(entries);
    labels::print_label_525(short_texts.run, variant);

    LabelBench longest{programs::tagscr21_profile()};
    longest.disk_of(entries);
    longest.run.disk_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    longest.run.settings.owner_name = "Bartholomew Q. Whitaker";
    // Seven digits in place of six, which makes each closing line one column longer.
    longest.run.bytes_free = 1457664;
    labels::print_label_525(longest.run, variant);

    std::string expected = short_texts.m.printed();
    expected = with_texts_swapped(expected, "WORK DISK", longest.run.disk_name);
    expected = with_texts_swapped(expected, "J. SMITH", longest.run.settings.owner_name);
    // With 110 entries the title, the owner and the byte count stand on both labels, so each swap
    // has to reach both places. The blanks around the number keep the match to the whole number.
    expected = with_texts_swapped(expected, " 362496 ", " 1457664 ");
    EXPECT_EQ(longest.m.printed(), expected);
    EXPECT_EQ(longest.m.con.printer_column(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, LongestTexts,
                         ::testing::Combine(::testing::Values(7, 110),
                                            ::testing::Values(PrinterVariant::ibm, PrinterVariant::epson)),
                         [](const auto& test_case) {
                             return test_kit::readable(std::to_string(std::get<0>(test_case.param))) +
                                    (std::get<1>(test_case.param) == PrinterVariant::ibm ? "_ibm" : "_epson");
                         });

// A printer fault breaks the label off where it happens: what was sent
// stays sent, no end sequence follows and the job is not handed on.
struct FaultCase {
    const char* name;
    std::string cut_in;  // the fault comes in the middle of the first item holding this
    // The kind of fault decides the error number: printer_not_ready gives 24 and out_of_paper
    // gives 27.
    machine::DeviceFault fault;
    int error_number;
    // The count depends on where the label breaks off: 57 in the second entry, 55 at the later
    // cuts.
    int work_count_after;
};

class PrinterFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PrinterFault, RaisesTheRunErrorAndSendsNoMore)
{
    const auto& c = GetParam();
    LabelBench whole{programs::tagscr21_profile()};
    // With 58 entries the second label holds three names, so a fault can be placed on either
    // label.
    whole.disk_of(58);
    labels::print_label_525(whole.run, PrinterVariant::ibm);
    const std::string full = whole.m.printed();
    // "Bytes free." has 11 characters and 11 / 2 = 5, so the stream must stop right after "Bytes".
    const std::size_t cut = full.find(c.cut_in) + c.cut_in.size() / 2;
    ASSERT_LT(cut, full.size());

    LabelBench broken{programs::tagscr21_profile()};
    broken.disk_of(58);
    broken.m.printer.fail_after = cut;
    broken.m.printer.fault = c.fault;
    try {
        labels::print_label_525(broken.run, PrinterVariant::ibm);
        // FAIL leaves the test at once, so the comparisons below are made only after a caught
        // RunError.
        FAIL() << "no run-time error";
    } catch (const console::RunError& error) {
        EXPECT_EQ(error.number(), c.error_number);
    }
    EXPECT_EQ(broken.m.printed(), full.substr(0, cut));
    EXPECT_EQ(broken.run.work_count, c.work_count_after);
    EXPECT_EQ(broken.m.printer.jobs_ended, 0u);
}

// The texts are picked so that the first match lies on the intended label. The period in "Bytes
// free." occurs only in the first closing line, two blanks before "Library" only in the second,
// and entry 57 is the second name on the second label.
INSTANTIATE_TEST_SUITE_P(
    Table, PrinterFault,
    ::testing::Values(FaultCase{"SecondEntry", label_testing::numbered_label_text(2),
                                machine::DeviceFault::printer_not_ready, 24, 57},
                      FaultCase{"FirstClosingLine", "Bytes free.", machine::DeviceFault::printer_not_ready, 24, 55},
                      FaultCase{"SecondLabelEntry", label_testing::numbered_label_text(57),
                                machine::DeviceFault::out_of_paper, 27, 55},
                      FaultCase{"SecondClosingLine", "  Library of ", machine::DeviceFault::printer_not_ready, 24, 55}),
    [](const auto& each) { return std::string(each.param.name); });

}  // namespace
