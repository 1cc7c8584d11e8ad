// What each printer sequence does to a printer, read back through the
// project's own stream decoder: the print modes and the line spacing in
// force after it, from the modes the labels are in when it is sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "labels/printer_sequences.hpp"
#include "tests/kit/memory_machine.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

using labels::Sequence;
using viewer::CommandSet;
using viewer::PrintStyle;
using viewer::Script;

constexpr int spacing_9_of_72 = viewer::eighth_inch;
constexpr int spacing_5_of_72 = 5 * viewer::steps_per_72nd;
constexpr int spacing_12_of_72 = viewer::sixth_inch;

struct Modes {
    bool emphasised;
    bool double_strike;
    bool condensed;
    bool near_letter_quality;
    Script script;
};

PrintStyle style_of(const Modes& m)
{
    PrintStyle style;
    style.emphasised = m.emphasised;
    style.double_strike = m.double_strike;
    style.condensed = m.condensed;
    style.near_letter_quality = m.near_letter_quality;
    style.script = m.script;
    return style;
}

struct EffectCase {
    const char* name;
    CommandSet set;
    std::vector<Sequence> before;  // what the label sent before the sequence
    Sequence sequence;
    Modes modes_after;
    int line_spacing_after;    // 1/216 inch
    bool prints_waiting_text;  // the text before the sequence reaches the paper
};

void PrintTo(const EffectCase& c, std::ostream* out)
{
    *out << c.name;
}

class SequenceEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(SequenceEffect, LeavesThePrinterInTheModesItNames)
{
    const auto& c = GetParam();
    test_kit::MemoryMachine m;
    for (const auto& earlier : c.before) {
        labels::send_sequence(m.con, earlier);
    }
    m.con.printer_text("NAME");  // a text still in the printer's line buffer
    labels::send_sequence(m.con, c.sequence);
    const std::string sent = m.printed();
    viewer::StreamInterpreter printer(c.set);
    printer.feed(std::vector<std::uint8_t>(sent.begin(), sent.end()));

    EXPECT_EQ(printer.state().style, style_of(c.modes_after));
    EXPECT_EQ(printer.state().line_spacing, c.line_spacing_after);
    EXPECT_EQ(!printer.printed().empty(), c.prints_waiting_text);
}

const Modes title{true, true, false, false, Script::normal};
const Modes title_nlq{true, true, false, true, Script::normal};
const Modes list{false, true, true, false, Script::superscript};
const Modes list_nlq{false, true, true, true, Script::superscript};
const Modes plain{false, false, false, false, Script::normal};

const EffectCase effect_cases[] = {
    {"TitleModeNlqEpson", CommandSet::epson, {}, labels::title_mode_nlq, title_nlq, spacing_9_of_72, false},
    // The IBM set has no near-letter quality; ESC x is taken and ignored.
    {"TitleModeNlqIbm", CommandSet::ibm, {}, labels::title_mode_nlq, title, spacing_9_of_72, false},
    {"TitleMode", CommandSet::epson, {}, labels::title_mode, title, spacing_9_of_72, false},
    {"ListModeEpson",
     CommandSet::epson,
     {labels::title_mode_nlq},
     labels::list_mode_epson,
     list_nlq,
     spacing_5_of_72,
     false},
    {"ListModeIbm", CommandSet::ibm, {labels::title_mode_nlq}, labels::list_mode_ibm, list, spacing_5_of_72, false},
    {"ListSpacingIbm",
     CommandSet::ibm,
     {labels::title_mode, labels::list_mode_ibm},
     labels::list_spacing_ibm,
     list,
     spacing_5_of_72,
     false},
    // ESC 2 on the IBM set starts the stored 5/72-inch spacing again; the
    // last line end of the end sequences is fed at 1/8 inch (ESC 0) and
    // comes with CAN, which drops a text still waiting (the labels send
    // these ends after the line ends of their feed, when none waits).
    {"EndOfLabelIbm",
     CommandSet::ibm,
     {labels::title_mode_nlq, labels::list_mode_ibm},
     labels::end_of_label_ibm,
     plain,
     spacing_9_of_72,
     false},
    // The feed to the second label prints what waits, at 1/8 inch.
    {"FeedBetweenLabelsIbm",
     CommandSet::ibm,
     {labels::title_mode_nlq, labels::list_mode_ibm},
     labels::feed_between_labels_ibm,
     list,
     spacing_9_of_72,
     true},
    // CAN drops the text that waits in the line buffer.
    {"BetweenLabelsIbm",
     CommandSet::ibm,
     {labels::title_mode_nlq, labels::list_mode_ibm},
     labels::between_labels_ibm,
     plain,
     spacing_5_of_72,
     false},
    {"EndOfSecondLabelIbm",
     CommandSet::ibm,
     {labels::title_mode, labels::list_mode_ibm},
     labels::end_of_second_label_ibm,
     plain,
     spacing_9_of_72,
     false},
    {"EndOfFullSecondLabelIbm",
     CommandSet::ibm,
     {labels::title_mode, labels::list_mode_ibm},
     labels::end_of_full_second_label_ibm,
     plain,
     spacing_9_of_72,
     true},
    {"EndOfLabelEpson",
     CommandSet::epson,
     {labels::title_mode_nlq, labels::list_mode_epson},
     labels::end_of_label_epson,
     plain,
     spacing_12_of_72,
     true},
    {"EndOfSecondLabelEpson",
     CommandSet::epson,
     {labels::title_mode, labels::list_mode_epson},
     labels::end_of_second_label_epson,
     plain,
     spacing_12_of_72,
     true},
    // ESC @ ends the 3.5-inch IBM label: every mode and the spacing reset.
    {"EndOf35LabelIbm",
     CommandSet::ibm,
     {labels::title_mode, labels::list_mode_ibm},
     labels::end_of_35_label_ibm,
     plain,
     spacing_12_of_72,
     true},
    {"EndOf35LabelEpson",
     CommandSet::epson,
     {labels::title_mode, labels::list_mode_epson},
     labels::end_of_35_label_epson,
     plain,
     spacing_12_of_72,
     true},
};

INSTANTIATE_TEST_SUITE_P(Table, SequenceEffect, ::testing::ValuesIn(effect_cases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
