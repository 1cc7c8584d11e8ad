#include "labels/printer_sequences.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/kit/memory_machine.hpp"

namespace {

using namespace std::string_literals;

// What each sequence does to a printer is in sequence_effects_test.cpp; here
// is what it does to the printer channel's column count, which decides where
// the channel ends a line of its own.
struct SequenceCase {
    const char* name;
    labels::Sequence sequence;
    int column_after;  // printable bytes since the last CR
};

class NamedSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(NamedSequence, LeavesTheChannelAtItsColumn)
{
    test_kit::MemoryMachine m;
    labels::send_sequence(m.con, GetParam().sequence);
    EXPECT_EQ(m.con.printer_column(), GetParam().column_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedSequence,
    ::testing::Values(SequenceCase{"title_mode_nlq", labels::title_mode_nlq, 5},
                      SequenceCase{"title_mode", labels::title_mode, 3},
                      SequenceCase{"list_mode_ibm", labels::list_mode_ibm, 5},
                      SequenceCase{"list_mode_epson", labels::list_mode_epson, 3},
                      SequenceCase{"list_spacing_ibm", labels::list_spacing_ibm, 1},
                      SequenceCase{"end_of_label_ibm", labels::end_of_label_ibm, 0},
                      SequenceCase{"feed_between_labels_ibm", labels::feed_between_labels_ibm, 0},
                      SequenceCase{"between_labels_ibm", labels::between_labels_ibm, 3},
                      SequenceCase{"end_of_second_label_ibm", labels::end_of_second_label_ibm, 0},
                      SequenceCase{"end_of_full_second_label_ibm", labels::end_of_full_second_label_ibm, 0},
                      SequenceCase{"end_of_label_epson", labels::end_of_label_epson, 0},
                      SequenceCase{"end_of_second_label_epson", labels::end_of_second_label_epson, 0},
                      SequenceCase{"end_of_35_label_ibm", labels::end_of_35_label_ibm, 0},
                      SequenceCase{"end_of_35_label_epson", labels::end_of_35_label_epson, 0}),
    [](const auto& each) { return std::string(each.param.name); });

// The lone CR at the head of the 3.5-inch IBM end is an item of its own: it
// fits at any column, so it ends a line that is nearly full without the
// channel adding a line end first.
TEST(NamedSequences, LoneCarriageReturnFitsAtTheLastColumn)
{
    test_kit::MemoryMachine m;
    m.con.printer_text(std::string(79, '-'));
    labels::send_sequence(m.con, labels::end_of_35_label_ibm);
    EXPECT_EQ(m.printed(), std::string(79, '-') +
                               "\x0d\x0a"
                               "\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a"
                               "\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40\x18\x0d\x0a"s);
}

}  // namespace
