// The labels both programs really print, fed from the in-memory machine's
// printer port to the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labels/single_label_layout.hpp"
#include "labels/two_label_layout.hpp"
#include "machine/sheet_stocks.hpp"
#include "machine/stock_fit.hpp"
#include "programs/profiles/profiles.hpp"
#include "record/run_state.hpp"
#include "tests/kit/memory_machine.hpp"
#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

using record::PrinterVariant;
using viewer::CommandSet;

// Bench for one program: an in-memory machine and a run state filled in by hand, so a layout can
// print without a disk being read. Disks set through disk() print one after another to the same
// machine, and stream() then hands back the bytes for the viewer.
struct LabelRun {
    explicit LabelRun(const record::Profile& profile) : run(m.con, profile)
    {
        // The rule is built to the profile's own length, so both programs' layouts can share this
        // bench.
        run.rule_line = std::string(static_cast<std::size_t>(profile.rule_length), '-');
        run.settings.owner_name = "J. SMITH";
        run.bytes_free = 362496;
        // Catalog slots count from 1, so the loop runs up to and including the capacity and leaves
        // slot 0 alone. Adding 1000 and dropping the first digit pads the number to three places:
        // position 7 gives "1007", then "007", and the label text "F007    TXT  ".
        for (int position = 1; position <= record::catalog_capacity; ++position) {
            run.catalog.label_text[static_cast<std::size_t>(position)] =
                "F" + std::to_string(1000 + position).substr(1) + "    TXT  ";
        }
    }

    // Sets only the name and the counts; the catalog text from the constructor stays the same from
    // disk to disk. The tests pass -1 entries for an empty disk.
    void disk(const std::string& name, int entries)
    {
        run.disk_name = name;
        run.entry_count = static_cast<std::int16_t>(entries);
        run.work_count = run.entry_count;
    }

    [[nodiscard]] std::vector<std::uint8_t> stream() const
    {
        const auto printed = m.printed();
        return {printed.begin(), printed.end()};
    }

    // Must stay declared before run: members are built in declaration order, and run is
    // constructed from m.con.
    test_kit::MemoryMachine m;
    record::RunState run;
};

CommandSet command_set_of(PrinterVariant variant)
{
    return variant == PrinterVariant::ibm ? CommandSet::ibm : CommandSet::epson;
}

// Interprets the whole stream and returns where the paper ends up, in the interpreter's own steps,
// so it compares exactly with in_72nds().
std::int64_t paper_moved(CommandSet set, const std::vector<std::uint8_t>& stream)
{
    viewer::StreamInterpreter interpreter(set);
    interpreter.feed(stream);
    return interpreter.state().paper;
}

// Whole-number conversion to the interpreter's steps, so pitches can be compared with EXPECT_EQ
// and no tolerance.
constexpr std::int64_t in_72nds(int n)
{
    return n * viewer::steps_per_72nd;
}

struct PitchCase {
    const char* name;
    bool five_and_a_quarter;
    PrinterVariant variant;
    int pitch;  // in 1/72 inch
};

class LabelPitch : public ::testing::TestWithParam<PitchCase> {};

// A run of 36 labels of disks of every shape (empty, a line, a full label,
// two labels, 110 or more entries) read back as the printer moves the paper:
// each title stands at its label's place on the stock, and the run ends 36
// pitches down, so a strip of labels stays aligned to the last.
TEST_P(LabelPitch, EveryLabelMovesThePaperByItsStocksPitch)
{
    const auto& param = GetParam();
    LabelRun bench(param.five_and_a_quarter ? programs::tagscr21_profile() : programs::tagscrsl_profile());
    // The 5.25 list has 55 and 56 next to each other because a second label starts above 55
    // entries. One pass over its nine disks gives 13 labels, four of the disks taking two. The 3.5
    // list gives one label a disk, whatever the count.
    const std::vector<int> disks = param.five_and_a_quarter ? std::vector<int>{7, 110, -1, 56, 55, 60, 1, 109, 54}
                                                            : std::vector<int>{-1, 7, 89, 90, 120, 1};
    constexpr int run_of_labels = 36;
    int labels = 0;
    // The loop counts labels, not disks, and wraps round the list. For 5.25 two passes give 26
    // labels, and the next seven disks bring 1, 2, 1, 2, 1, 2 and 1 more, which is 36.
    for (std::size_t i = 0; labels < run_of_labels; ++i) {
        const int entries = disks[i % disks.size()];
        bench.disk("DISK " + std::to_string(labels + 1), entries);
        if (param.five_and_a_quarter) {
            labels::print_label_525(bench.run, param.variant);
        } else {
            labels::print_label_35(bench.run, param.variant);
        }
        // Repeats the layout's split rule by hand, as the label count is not taken from the print
        // call. If the rule changes there, this limit of 55 must change too.
        labels += param.five_and_a_quarter && entries > 55 ? 2 : 1;
    }
    // A two-label disk begun at 35 would end the loop at 37. Anyone who edits the disk lists must
    // keep a sequence that lands on 36 exactly.
    ASSERT_EQ(labels, run_of_labels);
    const CommandSet set = command_set_of(param.variant);
    const auto stream = bench.stream();
    // The total movement includes the feed after the last label: 36 times 108/72 in is 54 in, and
    // 36 times 216/72 in is 108 in.
    EXPECT_EQ(paper_moved(set, stream), run_of_labels * in_72nds(param.pitch));
    const auto found = viewer::split_labels(viewer::interpret(set, stream));
    ASSERT_EQ(found.size(), static_cast<std::size_t>(run_of_labels));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The first label's title is at 0 and label i at i pitches, compared exactly. Checking
        // each place as well as the total catches a label that is too long followed by one that is
        // too short.
        EXPECT_EQ(found[i].runs.front().paper, static_cast<std::int64_t>(i) * in_72nds(param.pitch))
            << "label " << i + 1 << ": " << found[i].runs.front().text;
    }
}

// Pitches are in 1/72 inch: 108 is 1.5 in and 216 is 3 in. The lambda supplies the test name
// suffix, which googletest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, LabelPitch,
                         ::testing::Values(PitchCase{"tagscr21_epson", true, PrinterVariant::epson, 108},
                                           PitchCase{"tagscr21_ibm", true, PrinterVariant::ibm, 108},
                                           PitchCase{"tagscrsl_epson", false, PrinterVariant::epson, 216},
                                           PitchCase{"tagscrsl_ibm", false, PrinterVariant::ibm, 216}),
                         [](const auto& each) { return std::string(each.param.name); });

struct ProgramCase {
    const char* name;
    bool five_and_a_quarter;
    PrinterVariant variant;
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ProgramCase& each, std::ostream* os)
{
    *os << each.name;
}

class EveryLabelFound : public ::testing::TestWithParam<ProgramCase> {};

// Disks of both sizes of label run, one after another: each label is found
// at its title, the stream tells its own command set, and the text reaches
// no further than the label size allows.
TEST_P(EveryLabelFound, AtItsTitle)
{
    const auto& param = GetParam();
    LabelRun bench(param.five_and_a_quarter ? programs::tagscr21_profile() : programs::tagscrsl_profile());
    std::vector<std::string> titles;
    for (const int entries : {7, 60, 0, 110}) {
        // The 0 stays in the title but is passed on as -1, the count used for an empty disk, so
        // this label is titled "DISK 0".
        bench.disk("DISK " + std::to_string(entries), entries == 0 ? -1 : entries);
        if (param.five_and_a_quarter) {
            labels::print_label_525(bench.run, param.variant);
        } else {
            labels::print_label_35(bench.run, param.variant);
        }
        titles.push_back(bench.run.disk_name);
        // A second label carries the disk name behind "#2: ". The 5.25 run therefore expects six
        // titles, two each for 60 and 110 entries, and the 3.5 run expects four.
        if (param.five_and_a_quarter && entries > 55) {
            titles.push_back("#2: " + bench.run.disk_name);
        }
    }
    const auto stream = bench.stream();
    const CommandSet set = command_set_of(param.variant);
    // The guess is checked on its own; the split below uses the known command set, so a wrong
    // guess does not blur the title checks.
    EXPECT_EQ(viewer::guess_command_set(stream), set);
    const auto labels = viewer::split_labels(viewer::interpret(set, stream));
    // Stops the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(labels.size(), titles.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].runs.front().text, titles[i]);
    }
    EXPECT_EQ(viewer::label_size_of(labels),
              param.five_and_a_quarter ? viewer::LabelSize::five_and_a_quarter : viewer::LabelSize::three_and_a_half);
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryLabelFound,
                         ::testing::Values(ProgramCase{"tagscr21_epson", true, PrinterVariant::epson},
                                           ProgramCase{"tagscr21_ibm", true, PrinterVariant::ibm},
                                           ProgramCase{"tagscrsl_epson", false, PrinterVariant::epson},
                                           ProgramCase{"tagscrsl_ibm", false, PrinterVariant::ibm}),
                         [](const auto& each) { return std::string(each.param.name); });

// Each profile names the label its layout prints: the label a named stock
// must hold, and whose Letter and A4 sheets are taken when none is named.
TEST(ProgramProfiles, NameTheLabelTheirLayoutPrints)
{
    for (const auto* profile : programs::program_profiles()) {
        SCOPED_TRACE(std::string(profile->program_name));
        // Compares pointers: the lookup must return the very object in the list, not an equal
        // copy.
        EXPECT_EQ(programs::profile_named(profile->program_name), profile);
        LabelRun bench(*profile);
        bench.disk("DISK 7", 7);
        // Prints through the profile's own function, so the label size read back from the stream
        // tests the pairing of layout and label inside the profile.
        profile->print_label(bench.run, PrinterVariant::epson);
        const auto labels = viewer::split_labels(viewer::interpret(CommandSet::epson, bench.stream()));
        ASSERT_EQ(labels.size(), 1U);
        EXPECT_EQ(viewer::label_size_of(labels), profile->label);
        // Page sizes are in inches, so the A4 millimetres are divided by 25.4, giving about 8.27
        // by 11.69.
        const struct {
            machine::Paper paper;
            double width;
            double height;
        } papers[] = {{machine::Paper::letter, 8.5, 11.0}, {machine::Paper::a4, 210 / 25.4, 297 / 25.4}};
        for (const auto& paper : papers) {
            const auto& sheet = machine::default_sheet(profile->label, paper.paper);
            EXPECT_EQ(sheet.size, profile->label) << sheet.name;
            // An empty optional means the sheet fits the label.
            EXPECT_EQ(machine::fit_problem(sheet, profile->label), std::nullopt) << sheet.name;
            // Has to stop the test here, since the next two lines dereference the optional.
            ASSERT_TRUE(sheet.sheet.has_value()) << sheet.name;
            EXPECT_DOUBLE_EQ(sheet.sheet->page_width, paper.width) << sheet.name;
            EXPECT_DOUBLE_EQ(sheet.sheet->page_height, paper.height) << sheet.name;
        }
    }
    EXPECT_EQ(programs::profile_named("tagbox"), nullptr);
}

}  // namespace
