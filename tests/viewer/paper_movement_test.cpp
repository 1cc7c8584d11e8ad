// How far the label streams move the paper, and where their lines fall.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/kit/label_streams.hpp"
#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

using test_kit::Disk;
using viewer::CommandSet;

constexpr std::int64_t in_72nds(int n)
{
    return n * viewer::steps_per_72nd;
}

viewer::PrinterState state_after(CommandSet set, const std::string& stream)
{
    viewer::StreamInterpreter interpreter(set);
    interpreter.feed(test_kit::bytes_of(stream));
    interpreter.finish();
    return interpreter.state();
}

// The distinct paper positions at which text was printed, top down.
std::vector<std::int64_t> printed_lines(CommandSet set, const std::string& stream)
{
    std::set<std::int64_t> lines;
    for (const auto& run : viewer::interpret(set, test_kit::bytes_of(stream))) {
        lines.insert(run.paper);
    }
    return {lines.begin(), lines.end()};
}

struct MovementCase {
    const char* name;
    int entries;
    int labels;
};

void PrintTo(const MovementCase& each, std::ostream* os)
{
    *os << each.name;
}

class EpsonLabel525 : public ::testing::TestWithParam<MovementCase> {};

// Every 5.25-inch label on the Epson set, single, first or second, moves the
// paper by 108/72 inch: 9/72 for the title, 14 lines of 5/72 down to the
// closing line, 5/72 for the feed and 2 x 12/72 after ESC @.
TEST_P(EpsonLabel525, MovesTheLabelPitchPerLabel)
{
    const Disk disk{.entries = GetParam().entries};
    const auto state = state_after(CommandSet::epson, test_kit::label_525(CommandSet::epson, disk));
    EXPECT_EQ(state.paper, GetParam().labels * in_72nds(108));
    EXPECT_EQ(state.line_spacing, viewer::sixth_inch);
    EXPECT_EQ(state.style, viewer::PrintStyle{});
}

INSTANTIATE_TEST_SUITE_P(Counts, EpsonLabel525,
                         ::testing::Values(MovementCase{"empty_disk", -1, 1}, MovementCase{"seven", 7, 1},
                                           MovementCase{"fifty_five", 55, 1}, MovementCase{"fifty_six", 56, 2},
                                           MovementCase{"one_hundred_ten", 110, 2}),
                         [](const auto& each) { return std::string(each.param.name); });

TEST(EpsonLabel35, MovesAFullLabelOf3Inches)
{
    // 9/72 for the title, 33 lines of 5/72 to the closing line, 6 more line
    // ends of 5/72 and one of 12/72 after ESC @.
    for (const int entries : {-1, 7, 90, 95}) {
        SCOPED_TRACE(entries);
        const auto stream = test_kit::label_35(CommandSet::epson, Disk{.entries = entries});
        EXPECT_EQ(state_after(CommandSet::epson, stream).paper, in_72nds(216));
    }
}

TEST(WorkedExample, EpsonLinesFallOnTheTitleAndListSpacing)
{
    const auto lines = printed_lines(CommandSet::epson, test_kit::label_525(CommandSet::epson, Disk{}));
    // Title, rule, two name lines, rule and closing line (lines 1-4, 14, 15).
    const std::vector<std::int64_t> expected{
        0, in_72nds(9), in_72nds(9 + 5), in_72nds(9 + 2 * 5), in_72nds(9 + 12 * 5), in_72nds(9 + 13 * 5)};
    EXPECT_EQ(lines, expected);
}

// On the IBM set ESC A 5 is only stored; the ESC 2 inside the list mode and
// the one after the rule start it, so the list is on 5/72-inch lines too.
TEST(WorkedExample, IbmListStartsWithTheStoredSpacing)
{
    const auto lines = printed_lines(CommandSet::ibm, test_kit::label_525(CommandSet::ibm, Disk{}));
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[1], in_72nds(9));
    EXPECT_EQ(lines[2] - lines[1], in_72nds(5));
    EXPECT_EQ(lines[5], in_72nds(9 + 13 * 5));
}

TEST(WorkedExample, IbmLabelEndsAtOneEighthInchWithoutAReset)
{
    // END_OF_LABEL_IBM sends ESC 2 again and never ESC @: the stored 5/72
    // inch stays stored, and its ESC 0 feeds the last line end at 1/8 inch.
    const auto state = state_after(CommandSet::ibm, test_kit::label_525(CommandSet::ibm, Disk{}));
    EXPECT_EQ(state.line_spacing, viewer::eighth_inch);
    EXPECT_EQ(state.stored_spacing, in_72nds(5));
    // Title, 14 list lines, 4 feed lines and the line end of the end.
    EXPECT_EQ(state.paper, in_72nds(9 + 14 * 5 + 4 * 5 + 9));
}

TEST(WorkedExample, Ibm35LabelEndsWithAReset)
{
    const auto state = state_after(CommandSet::ibm, test_kit::label_35(CommandSet::ibm, Disk{}));
    EXPECT_EQ(state.line_spacing, viewer::sixth_inch);
    EXPECT_EQ(state.stored_spacing, viewer::sixth_inch);
    EXPECT_EQ(state.style, viewer::PrintStyle{});
    // Title, 33 list line ends down to and with the closing line's, the
    // line end of the lone CR and five more at 5/72, then one at 1/6 inch
    // after ESC @: the same 216/72 inch as on the Epson set.
    EXPECT_EQ(state.paper, in_72nds(9 + 33 * 5 + 6 * 5 + 12));
}

TEST(WorkedExample, TextOfTheEpsonLabelIsPrintedAsSent)
{
    const auto runs =
        viewer::interpret(CommandSet::epson, test_kit::bytes_of(test_kit::label_525(CommandSet::epson, Disk{})));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().text, Disk{}.name);
    EXPECT_TRUE(runs.front().style.emphasised);
    EXPECT_TRUE(runs.front().style.double_strike);
    EXPECT_EQ(runs[1].text, std::string(63, '-'));
    EXPECT_EQ(runs[1].advance, viewer::condensed_advance);
    EXPECT_EQ(runs[1].style.script, viewer::Script::superscript);
    EXPECT_EQ(runs[2].length, 65);  // five names on the first name line
    EXPECT_EQ(runs.back().text, "03-15-1988   362496 Bytes Free    Library of " + Disk{}.owner);
}

}  // namespace
