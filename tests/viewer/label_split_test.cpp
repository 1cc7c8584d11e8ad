/*
 * Feeds printer streams from the label kit through interpret and split_labels and checks where one
 * label ends and the next begins. The table gives each stream's expected labels by the text of
 * their first runs, and a further test adds up the runs to see that splitting loses none. The last
 * test asks label_size_of about streams of both label sizes, in both command sets.
 */
#include "viewer/stream/label_split.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/kit/label_streams.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

using test_kit::Disk;
using viewer::CommandSet;

// Interprets the bytes under one command set before splitting, because split_labels works on
// printed runs and not on raw bytes.
std::vector<viewer::PrintedLabel> labels_of(CommandSet set, const std::string& stream)
{
    return viewer::split_labels(viewer::interpret(set, test_kit::bytes_of(stream)));
}

struct SplitCase {
    const char* name;
    CommandSet set;
    std::string stream;
    // One text for each expected label, in print order; an empty list means no label at all.
    std::vector<std::string> titles;
};

void PrintTo(const SplitCase& each, std::ostream* os)
{
    *os << each.name;
}

class LabelsOfAStream : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LabelsOfAStream, StartAtTheirTitles)
{
    const auto labels = labels_of(GetParam().set, GetParam().stream);
    // An ASSERT, so that a wrong number of labels ends the test before titles is indexed past its
    // end.
    ASSERT_EQ(labels.size(), GetParam().titles.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].runs.front().text, GetParam().titles[i]);
        EXPECT_EQ(labels[i].top, labels[i].runs.front().paper);
        EXPECT_EQ(labels[i].bottom, labels[i].runs.back().paper);
    }
}

const Disk disk_a{.name = "ALPHA", .entries = 7};
const Disk disk_b{.name = "BRAVO", .entries = 60};
const Disk disk_c{.name = "CHARLIE", .entries = 91};

// A label cut off by a printer fault: its title and list, and no end.
std::string broken_off(CommandSet set)
{
    const auto whole = test_kit::label_525(set, disk_a);
    // If FILE004 were not in the list, find would give npos and substr the whole label, so disk_a
    // has to keep enough entries.
    return whole.substr(0, whole.find("FILE004"));
}

// The 60 entries of disk_b take two 5.25-inch labels, the second headed #2: BRAVO, while the 91 of
// disk_c fit one 3.5-inch label. ALPHA twice shows that a repeated title still starts a label of
// its own. Resets, cancels and line ends alone make no label.
INSTANTIATE_TEST_SUITE_P(
    Streams, LabelsOfAStream,
    ::testing::Values(
        SplitCase{"epson_525_after_resets",
                  CommandSet::epson,
                  test_kit::label_525(CommandSet::epson, disk_a) + test_kit::label_525(CommandSet::epson, disk_b),
                  {"ALPHA", "BRAVO", "#2: BRAVO"}},
        SplitCase{"ibm_525_after_line_cancels",
                  CommandSet::ibm,
                  test_kit::label_525(CommandSet::ibm, disk_b) + test_kit::label_525(CommandSet::ibm, disk_a),
                  {"BRAVO", "#2: BRAVO", "ALPHA"}},
        SplitCase{"ibm_35",
                  CommandSet::ibm,
                  test_kit::label_35(CommandSet::ibm, disk_c) + test_kit::label_35(CommandSet::ibm, disk_a),
                  {"CHARLIE", "ALPHA"}},
        SplitCase{"epson_broken_off_label",
                  CommandSet::epson,
                  broken_off(CommandSet::epson) + test_kit::label_525(CommandSet::epson, disk_b),
                  {"ALPHA", "BRAVO", "#2: BRAVO"}},
        SplitCase{"ibm_broken_off_label",
                  CommandSet::ibm,
                  broken_off(CommandSet::ibm) + test_kit::label_525(CommandSet::ibm, disk_a),
                  {"ALPHA", "ALPHA"}},
        SplitCase{"text_without_commands_is_one_label", CommandSet::epson, "ONE\r\nTWO\r\n", {"ONE"}},
        SplitCase{"nothing_printed", CommandSet::ibm, "\x1b@\r\n\x18\r\n", {}}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(LabelsOfAStream, KeepEveryRun)
{
    const auto stream = test_kit::label_525(CommandSet::epson, disk_b);
    const auto runs = viewer::interpret(CommandSet::epson, test_kit::bytes_of(stream));
    std::size_t kept = 0;
    for (const auto& label : viewer::split_labels(runs)) {
        kept += label.runs.size();
    }
    EXPECT_EQ(kept, runs.size());
}

TEST(LabelSize, ToldByHowFarTheTextReaches)
{
    for (const auto set : {CommandSet::epson, CommandSet::ibm}) {
        // The size has to come out the same however long the list is.
        for (const int entries : {-1, 7, 110}) {
            EXPECT_EQ(viewer::label_size_of(labels_of(set, test_kit::label_525(set, Disk{.entries = entries}))),
                      viewer::LabelSize::five_and_a_quarter);
            EXPECT_EQ(viewer::label_size_of(labels_of(set, test_kit::label_35(set, Disk{.entries = entries}))),
                      viewer::LabelSize::three_and_a_half);
        }
    }
    // With no labels to measure, the answer is the 5.25-inch size.
    EXPECT_EQ(viewer::label_size_of({}), viewer::LabelSize::five_and_a_quarter);
}

}  // namespace
