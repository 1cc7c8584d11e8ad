/*
 * Feeds printer byte streams to the interpreter and checks the runs of text that come out: where
 * each one starts, how wide its characters are and in which modes it prints. The tables send a
 * whole stream through interpret(), turn the runs into Drawn records and compare them field by
 * field. The later tests work a StreamInterpreter by hand, where feed() may be called with pieces
 * of a stream and finish() prints a line that nothing has ended yet. The last ones use random
 * bytes and a graphics command of the largest size, to see that positions stay in range and text
 * after the data is still found.
 */
#include "viewer/stream/stream_interpreter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/kit/label_streams.hpp"
#include "viewer/stream/paper_units.hpp"

namespace {

using namespace std::string_literals;
using viewer::CommandSet;
using viewer::PrintStyle;
using viewer::Script;
using viewer::TextRun;

// A style written as its mode letters: E emphasised, G double strike,
// C condensed, Q near-letter quality, ^ superscript, _ subscript.
PrintStyle style(std::string_view modes)
{
    // Starts from the default style, so an empty string means plain print. The script is one value
    // and not two flags: of "^_" the last letter would hold.
    PrintStyle s;
    for (const char mode : modes) {
        switch (mode) {
        case 'E': s.emphasised = true; break;
        case 'G': s.double_strike = true; break;
        case 'C': s.condensed = true; break;
        case 'Q': s.near_letter_quality = true; break;
        case '^': s.script = Script::superscript; break;
        case '_': s.script = Script::subscript; break;
        // A mistyped letter in a table fails the test; left alone it would quietly compare as a
        // plain style.
        default: ADD_FAILURE() << "no mode " << mode;
        }
    }
    return s;
}

// A TextRun cut down to what the tables state, short enough to write as one brace list. An inch of
// paper is 216 steps, so a line a sixth of an inch down stands at 36.
struct Drawn {
    std::int64_t paper;  // 1/216 inch
    int head;            // 1/120 inch
    // The width of one character, in the units of head. A run that follows on the same line starts
    // at head plus the number of characters times this.
    int advance;
    std::string modes;
    std::string text;
};

// One row of the tables. The name becomes part of the test's name, so GoogleTest wants it unique
// within its suite and made of letters, digits and underscores. The bytes are a std::string
// because a stream may hold NULs.
struct RunCase {
    const char* name;
    CommandSet set;
    std::string bytes;
    std::vector<Drawn> runs;
};

// The way back from style(): it writes the letters in the fixed order E, G, C, Q and then the
// script, so a failing run can be read in the notation of the tables.
std::vector<Drawn> drawn(const std::vector<TextRun>& runs)
{
    std::vector<Drawn> out;
    for (const auto& run : runs) {
        std::string modes;
        const auto& s = run.style;
        modes += s.emphasised ? "E" : "";
        modes += s.double_strike ? "G" : "";
        modes += s.condensed ? "C" : "";
        modes += s.near_letter_quality ? "Q" : "";
        modes += s.script == Script::superscript ? "^" : s.script == Script::subscript ? "_" : "";
        out.push_back({run.paper, run.head, run.advance, modes, run.text});
    }
    return out;
}

void expect_runs(const std::vector<Drawn>& actual, const std::vector<Drawn>& expected)
{
    // Has to stop here on a different count, as the loop reads both lists at the same index.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(actual[i].paper, expected[i].paper);
        EXPECT_EQ(actual[i].head, expected[i].head);
        EXPECT_EQ(actual[i].advance, expected[i].advance);
        // Compared as styles and not as letters, so a table may write the modes in an order of its
        // own: "GE" is the same as "EG".
        EXPECT_EQ(style(actual[i].modes), style(expected[i].modes));
        EXPECT_EQ(actual[i].text, expected[i].text);
    }
}

// Takes the bytes as a string, as the tables write them, and prints what is left in the line at
// the end of the stream. The rows need no CR after their last text for that reason.
std::vector<TextRun> interpret(CommandSet set, const std::string& bytes)
{
    return viewer::interpret(set, test_kit::bytes_of(bytes));
}

constexpr int pica = viewer::pica_advance;
constexpr int condensed = viewer::condensed_advance;
constexpr int sixth = viewer::sixth_inch;
constexpr int eighth = viewer::eighth_inch;
constexpr int per_72nd = viewer::steps_per_72nd;
constexpr auto epson = CommandSet::epson;
constexpr auto ibm = CommandSet::ibm;

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// RunCase. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const RunCase& each, std::ostream* os)
{
    *os << each.name;
}

// One test body serves the four tables below; a new case needs a row and no code.
class DrawnRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(DrawnRuns, AsThePrinterPrintsThem)
{
    expect_runs(drawn(interpret(GetParam().set, GetParam().bytes)), GetParam().runs);
}

// The string literals are split because \x takes as many hex digits as follow: "\x0f" "BC" is SI
// and two letters, "\x0fBC" one escape too large for a char. A row with a NUL needs the s suffix,
// or the string would end there. On Epson, emphasis hides condensed print without cancelling it:
// after SI, ESC E, A, ESC F, B the A is pica and B is condensed again. ESC S takes its value as
// the byte 0 or the digit '0'.
INSTANTIATE_TEST_SUITE_P(
    PrintModes, DrawnRuns,
    ::testing::Values(
        RunCase{"plain_text_is_one_pica_run", epson, "AB", {{0, 0, pica, "", "AB"}}},
        RunCase{"si_condenses_from_the_next_character",
                epson,
                "A\x0f"
                "BC\x12"
                "D",
                {{0, 0, pica, "", "A"}, {0, pica, condensed, "C", "BC"}, {0, pica + 2 * condensed, pica, "", "D"}}},
        RunCase{"esc_e_f_emphasise",
                epson,
                "\x1b"
                "EA\x1b"
                "FB",
                {{0, 0, pica, "E", "A"}, {0, pica, pica, "", "B"}}},
        RunCase{"esc_g_h_double_strike", ibm, "\x1bGA\x1bHB", {{0, 0, pica, "G", "A"}, {0, pica, pica, "", "B"}}},
        RunCase{"esc_s_value_0_superscript",
                epson,
                "\x1bS\x00"
                "A\x1bTB"s,
                {{0, 0, pica, "^", "A"}, {0, pica, pica, "", "B"}}},
        RunCase{"esc_s_digit_0_superscript", ibm, "\x1bS0A", {{0, 0, pica, "^", "A"}}},
        RunCase{"esc_s_1_subscript",
                epson,
                "\x1bS1A\x1bS\x01"
                "B"s,
                {{0, 0, pica, "_", "AB"}}},
        RunCase{"esc_s_other_value_leaves_script", epson, "\x1bS0\x1bS7A", {{0, 0, pica, "^", "A"}}},
        RunCase{"esc_x_1_near_letter_quality_on_epson",
                epson,
                "\x1bx1"
                "A\x1bx0"
                "B",
                {{0, 0, pica, "Q", "A"}, {0, pica, pica, "", "B"}}},
        RunCase{"esc_x_taken_and_ignored_on_ibm",
                ibm,
                "\x1bx1"
                "A",
                {{0, 0, pica, "", "A"}}},
        RunCase{"emphasis_wins_over_condensed_on_epson",
                epson,
                "\x0f\x1b"
                "EA\x1b"
                "FB",
                {{0, 0, pica, "E", "A"}, {0, pica, condensed, "C", "B"}}},
        RunCase{"emphasised_condensed_on_ibm",
                ibm,
                "\x0f\x1b"
                "EA\x1b"
                "FB",
                {{0, 0, condensed, "EC", "A"}, {0, condensed, condensed, "C", "B"}}},
        RunCase{"esc_si_condenses_on_epson",
                epson,
                "\x1b\x0f"
                "A",
                {{0, 0, condensed, "C", "A"}}},
        RunCase{"title_modes_together", epson, test_kit::title_mode_nlq + "D", {{0, 0, pica, "EGQ", "D"}}},
        RunCase{"list_modes_together", epson, test_kit::list_mode_epson + "-", {{0, 0, condensed, "C^", "-"}}}),
    [](const auto& each) { return std::string(each.param.name); });

// ESC A sets the spacing at once on Epson, while on IBM it waits for ESC 2: after ESC A 5 a line
// moves a sixth of an inch, and after ESC A 5, ESC 2 it moves 5/72. On Epson the same ESC 2 goes
// back to a sixth. A full line breaks before the character that no longer fits: the 81st in pica,
// the 138th condensed, which starts at the left a line further down.
INSTANTIATE_TEST_SUITE_P(
    LinesAndSpacing, DrawnRuns,
    ::testing::Values(
        RunCase{
            "cr_lf_starts_a_line_a_sixth_down", epson, "A\r\nB", {{0, 0, pica, "", "A"}, {sixth, 0, pica, "", "B"}}},
        RunCase{"cr_alone_overprints_the_line", epson, "AB\rC", {{0, 0, pica, "", "AB"}, {0, 0, pica, "", "C"}}},
        RunCase{"lf_returns_the_head_on_epson", epson, "A\nB", {{0, 0, pica, "", "A"}, {sixth, 0, pica, "", "B"}}},
        RunCase{"lf_keeps_the_head_on_ibm", ibm, "A\nB", {{0, 0, pica, "", "A"}, {sixth, pica, pica, "", "B"}}},
        RunCase{"esc_0_eighth_inch",
                ibm,
                "\x1b"
                "0A\r\nB",
                {{0, 0, pica, "", "A"}, {eighth, 0, pica, "", "B"}}},
        RunCase{"esc_a_at_once_on_epson",
                epson,
                "\x1b"
                "A\x05"
                "A\r\nB",
                {{0, 0, pica, "", "A"}, {5 * per_72nd, 0, pica, "", "B"}}},
        RunCase{"esc_a_stored_on_ibm",
                ibm,
                "\x1b"
                "A\x05"
                "A\r\nB",
                {{0, 0, pica, "", "A"}, {sixth, 0, pica, "", "B"}}},
        RunCase{"esc_2_starts_the_stored_spacing_on_ibm",
                ibm,
                "\x1b"
                "A\x05\x1b"
                "2A\r\nB",
                {{0, 0, pica, "", "A"}, {5 * per_72nd, 0, pica, "", "B"}}},
        RunCase{"esc_2_is_a_sixth_on_epson",
                epson,
                "\x1b"
                "A\x05\x1b"
                "2A\r\nB",
                {{0, 0, pica, "", "A"}, {sixth, 0, pica, "", "B"}}},
        RunCase{"full_line_wraps",
                epson,
                std::string(81, 'x'),
                {{0, 0, pica, "", std::string(80, 'x')}, {sixth, 0, pica, "", "x"}}},
        RunCase{"full_condensed_line_wraps",
                epson,
                "\x0f" + std::string(138, 'x'),
                {{0, 0, condensed, "C", std::string(137, 'x')}, {sixth, 0, condensed, "C", "x"}}}),
    [](const auto& each) { return std::string(each.param.name); });

// CAN drops the line in hand and puts the head back to the left, but takes back neither paper
// moves nor modes: in the second row both line feeds count, so B is two lines down. ESC @ prints
// the line in hand first and then resets, without moving the paper. So B lands on top of A at 0,
// and C is a sixth further down although ESC 0 had set an eighth.
INSTANTIATE_TEST_SUITE_P(
    CancelAndReset, DrawnRuns,
    ::testing::Values(RunCase{"can_drops_the_unprinted_line",
                              epson,
                              "AB\x18"
                              "C",
                              {{0, 0, pica, "", "C"}}},
                      RunCase{"can_keeps_printed_lines",
                              ibm,
                              "A\r\n\x18\r\nB",
                              {{0, 0, pica, "", "A"}, {2 * sixth, 0, pica, "", "B"}}},
                      RunCase{"can_keeps_the_modes",
                              epson,
                              "\x1b"
                              "EA\x18"
                              "B",
                              {{0, 0, pica, "E", "B"}}},
                      RunCase{"esc_at_prints_then_resets_modes_and_spacing",
                              epson,
                              "\x1b"
                              "E\x1b"
                              "0\x0f"
                              "A\x1b@B\r\nC",
                              {{0, 0, pica, "E", "A"}, {0, 0, pica, "", "B"}, {sixth, 0, pica, "", "C"}}},
                      RunCase{"esc_at_resets_the_stored_spacing_on_ibm",
                              ibm,
                              "\x1b"
                              "A\x05\x1b@\x1b"
                              "2A\r\nB",
                              {{0, 0, pica, "", "A"}, {sixth, 0, pica, "", "B"}}}),
    [](const auto& each) { return std::string(each.param.name); });

// What counts is how many bytes each command takes: one too few prints a parameter as text, one
// too many swallows the A. Counts come low byte first, so ESC K 3 0 has 3 bytes of data; the dense
// mode has 2 columns of 3 bytes, the six letters before the A. Escape bytes within graphics data
// are data and start no command. A command cut off by the end of the stream prints nothing of
// itself and leaves the text before it.
INSTANTIATE_TEST_SUITE_P(
    CharactersAndSkippedCommands, DrawnRuns,
    ::testing::Values(
        RunCase{"high_bytes_are_code_page_437", epson, "\xc4\x81\xe1", {{0, 0, pica, "", "\u2500\u00fc\u00df"}}},
        RunCase{"high_bytes_on_ibm", ibm, "\xcd\xb0", {{0, 0, pica, "", "\u2550\u2591"}}},
        RunCase{"other_controls_print_nothing",
                epson,
                "A\x07\x09\x0b\x0c\x0e\x7f"
                "B",
                {{0, 0, pica, "", "AB"}}},
        RunCase{"unknown_escape_takes_no_parameter", epson, "\x1byA", {{0, 0, pica, "", "A"}}},
        RunCase{"one_parameter_commands",
                epson,
                "\x1b-1\x1bW1\x1bR\x03\x1b"
                "3\x18"
                "A",
                {{0, 0, pica, "", "A"}}},
        RunCase{"bit_image_data_is_skipped",
                epson,
                "\x1bK\x03\x00"
                "xyzA"s,
                {{0, 0, pica, "", "A"}}},
        RunCase{"dense_bit_image_has_three_bytes_a_column",
                epson,
                "\x1b*\x27\x02\x00"
                "abcdefA"s,
                {{0, 0, pica, "", "A"}}},
        RunCase{"ibm_bit_image_data_is_skipped",
                ibm,
                "\x1bL\x02\x00\x1b\x1b"
                "A"s,
                {{0, 0, pica, "", "A"}}},
        RunCase{"tab_list_runs_to_its_nul",
                epson,
                "\x1b"
                "D\x08\x10\x18\x00"
                "A"s,
                {{0, 0, pica, "", "A"}}},
        RunCase{"page_length_in_inches_takes_one_more",
                epson,
                "\x1b"
                "C\x00\x0b"
                "A"s,
                {{0, 0, pica, "", "A"}}},
        RunCase{"page_length_in_lines",
                ibm,
                "\x1b"
                "C\x42"
                "A",
                {{0, 0, pica, "", "A"}}},
        RunCase{"user_characters_are_skipped",
                epson,
                "\x1b&\x00\x41\x41"s + std::string(12, 'z') + "A",
                {{0, 0, pica, "", "A"}}},
        RunCase{"ibm_bracket_command_is_skipped", ibm, "\x1b[@\x02\x00zzA"s, {{0, 0, pica, "", "A"}}},
        RunCase{"command_cut_off_at_the_end", epson, "A\x1bK\x05\x00zz"s, {{0, 0, pica, "", "A"}}}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(LineBuffer, HoldsTheTextUntilTheLineEnds)
{
    viewer::StreamInterpreter interpreter(epson);
    interpreter.feed(test_kit::bytes_of("AB"));
    EXPECT_TRUE(interpreter.printed().empty());
    // The buffer counts runs and not characters: A and B have the same style and make one.
    ASSERT_EQ(interpreter.line_buffer().size(), 1U);
    interpreter.feed(test_kit::bytes_of("\r"));
    EXPECT_TRUE(interpreter.line_buffer().empty());
    EXPECT_EQ(interpreter.printed().size(), 1U);
}

TEST(LineBuffer, EndOfStreamPrintsWhatIsLeft)
{
    viewer::StreamInterpreter interpreter(ibm);
    interpreter.feed(test_kit::bytes_of("Library of Jane"));
    // The stream has no CR, LF or reset after its text, so without this call the line would stay
    // in the buffer and printed() would be empty.
    interpreter.finish();
    ASSERT_EQ(interpreter.printed().size(), 1U);
    EXPECT_EQ(interpreter.printed().front().text, "Library of Jane");
}

// Commands get cut between ESC, letter and parameters here, so the interpreter has to remember
// between calls how far it has come. The runs must be the same as those of the stream fed in one
// piece.
TEST(LineBuffer, BytesCanArriveOneAtATime)
{
    const std::string stream = test_kit::label_525(ibm, test_kit::Disk{});
    viewer::StreamInterpreter interpreter(ibm);
    for (const char byte : stream) {
        // feed() takes a span of unsigned bytes, so the char is converted into a variable that the
        // span can point to while the call lasts.
        const auto one = static_cast<std::uint8_t>(byte);
        interpreter.feed(std::span(&one, 1));
    }
    interpreter.finish();
    EXPECT_EQ(interpreter.printed(), interpret(ibm, stream));
}

// CAN, ESC @ and CAN make three marks. The last two come on an empty line and count all the same.
// The first CAN drops the A, so the one run left is B, which carries the number of marks that came
// before it.
TEST(EndMarks, CountResetsAndCancels)
{
    viewer::StreamInterpreter interpreter(epson);
    interpreter.feed(
        test_kit::bytes_of("A\x18\x1b@\x18"
                           "B"));
    interpreter.finish();
    EXPECT_EQ(interpreter.state().end_marks, 3U);
    ASSERT_EQ(interpreter.printed().size(), 1U);
    EXPECT_EQ(interpreter.printed().front().end_marks, 3U);
}

// Whatever the bytes, the head stays on the print line, the paper moves only
// forward, and every run is as wide as its characters.
TEST(BrokenStreams, KeepThePrinterInBounds)
{
    // A fixed seed, so a failing stream comes up again on the next run with the same standard
    // library. The generator goes on from one stream to the next and from one command set to the
    // other, so the two sets get different bytes.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const auto set : {epson, ibm}) {
        for (int stream = 0; stream < 200; ++stream) {
            std::vector<std::uint8_t> bytes(2000);
            for (auto& b : bytes) {
                // Plenty of ESC so that commands and their parameters meet.
                b = static_cast<std::uint8_t>(byte(random) < 40 ? 0x1B : byte(random));
            }
            const auto runs = viewer::interpret(set, bytes);
            std::int64_t paper = 0;
            for (const auto& run : runs) {
                // Equal is allowed, as several runs can lie on one line; going back is not.
                EXPECT_GE(run.paper, paper);
                paper = run.paper;
                EXPECT_GE(run.head, 0);
                // Uses the run's length and not the size of its text: characters from code page
                // 437 take more than one byte in UTF-8, and would make the run look wider than it
                // prints.
                EXPECT_LE(run.head + run.length * run.advance, viewer::print_line_width);
                EXPECT_GT(run.length, 0);
            }
        }
    }
}

TEST(BrokenStreams, HugeGraphicsCountSwallowsOnlyItsData)
{
    // Both count bytes at 255 give 255 + 256 * 255 = 65535, the largest count the command can
    // state, and exactly that many bytes of data follow. One byte too many taken would cost the A
    // of "AFTER".
    std::string stream = "\x1bK\xff\xff"s + std::string(65535, '\0') + "AFTER";
    const auto runs = interpret(epson, stream);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs.front().text, "AFTER");
}

}  // namespace
