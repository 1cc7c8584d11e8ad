#include "labels/printer_sequences.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/kit/memory_machine.hpp"

namespace {

using namespace std::string_literals;

struct SequenceCase {
    const char* name;
    labels::Sequence sequence;
    std::string wire;  // the bytes the port receives
    int column_after;  // printable bytes since the last CR
};

class NamedSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(NamedSequence, ReachesThePortAsItsBytes)
{
    test_kit::MemoryMachine m;
    labels::send_sequence(m.con, GetParam().sequence);
    EXPECT_EQ(m.printed(), GetParam().wire);
    EXPECT_EQ(m.con.printer_column(), GetParam().column_after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedSequence,
    ::testing::Values(
        SequenceCase{"title_mode_nlq", labels::title_mode_nlq, "\x1b\x78\x31\x1b\x45\x1b\x47\x1b\x30"s, 5},
        SequenceCase{"title_mode", labels::title_mode, "\x1b\x45\x1b\x47\x1b\x30"s, 3},
        SequenceCase{"list_mode_ibm", labels::list_mode_ibm, "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f"s, 5},
        SequenceCase{"list_mode_epson", labels::list_mode_epson, "\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"s, 3},
        SequenceCase{"list_spacing_ibm", labels::list_spacing_ibm, "\x1b\x32"s, 1},
        SequenceCase{"end_of_label_ibm", labels::end_of_label_ibm,
                     "\x1b\x78\x30\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12" "\x1b\x30\x18\x0d\x0a"s, 0},
        SequenceCase{"feed_between_labels_ibm", labels::feed_between_labels_ibm, "\x1b\x30\x0d\x0a"s, 0},
        SequenceCase{"between_labels_ibm", labels::between_labels_ibm, "\x18\x1b\x48\x1b\x32\x1b\x54\x12"s, 3},
        SequenceCase{"end_of_second_label_ibm", labels::end_of_second_label_ibm,
                     "\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12" "\x1b\x30\x18\x0d\x0a"s, 0},
        SequenceCase{"end_of_full_second_label_ibm", labels::end_of_full_second_label_ibm,
                     "\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12" "\x0d\x0a\x1b\x30\x18\x0d\x0a"s, 0},
        SequenceCase{"end_of_label_epson", labels::end_of_label_epson, "\x1b\x40\x0d\x0a\x0d\x0a"s, 0},
        SequenceCase{"end_of_second_label_epson", labels::end_of_second_label_epson,
                     "\x1b\x40\x0d\x0a\x0d\x0a"s, 0},
        SequenceCase{"end_of_35_label_ibm", labels::end_of_35_label_ibm,
                     "\x0d\x0a" "\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a"
                     "\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40\x18\x0d\x0a"s, 0},
        SequenceCase{"end_of_35_label_epson", labels::end_of_35_label_epson,
                     "\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a" "\x1b\x40\x0d\x0a"s, 0}),
    [](const auto& each) { return std::string(each.param.name); });

// The lone CR at the head of the 3.5-inch IBM end is an item of its own: it
// fits at any column, so it ends a line that is nearly full without the
// channel adding a line end first.
TEST(NamedSequences, LoneCarriageReturnFitsAtTheLastColumn)
{
    test_kit::MemoryMachine m;
    m.con.printer_text(std::string(79, '-'));
    labels::send_sequence(m.con, labels::end_of_35_label_ibm);
    EXPECT_EQ(m.printed(), std::string(79, '-') + "\x0d\x0a" "\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a\x0d\x0a"
                                                  "\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40\x18\x0d\x0a"s);
}

}  // namespace
