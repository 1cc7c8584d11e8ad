/*
 * Checks how typed keys become an answer, in two layers: answer_field judges a finished line,
 * while ask_line and ask_field read keys, echo them and handle erasing. The keys are queued on the
 * in-memory terminal before the question is asked. ask_line hands back the line as typed, whereas
 * ask_field puts it through the field rule and asks again when it is refused.
 */
#include <gtest/gtest.h>

#include <optional>

#include "console/answer_field.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/memory_machine.hpp"
#include "tests/kit/terminal_keys.hpp"

namespace {

struct FieldCase {
    std::string line;
    std::optional<std::string> field;  // none: "Redo from start"
};

class AnswerField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AnswerField, FollowsTheFieldRule)
{
    EXPECT_EQ(console::answer_field(GetParam().line), GetParam().field) << "line [" << GetParam().line << "]";
}

// Outer blanks and tabs go unless they are inside quotes, and a missing closing quote is accepted.
// A comma outside quotes, or text after the closing quote, refuses the whole line.
INSTANTIATE_TEST_SUITE_P(Lines, AnswerField,
                         ::testing::Values(FieldCase{"", ""}, FieldCase{"   ", ""}, FieldCase{"a", "a"},
                                           FieldCase{"  B  ", "B"}, FieldCase{"\t x", "x"},
                                           FieldCase{"two words ", "two words"}, FieldCase{"A,", std::nullopt},
                                           FieldCase{"SMITH, J", std::nullopt}, FieldCase{"\"SMITH, J\"", "SMITH, J"},
                                           FieldCase{"\" padded \"  ", " padded "}, FieldCase{"\"open", "open"},
                                           FieldCase{"\"a\"b", std::nullopt}, FieldCase{"\"\"", ""}),
                         [](const auto& test_case) {
                             return test_kit::numbered(test_case.index, test_case.param.line);
                         });

class TypedLines : public ::testing::Test {
protected:
    test_kit::MemoryMachine m;
};

TEST_F(TypedLines, AskLineReturnsTheLineUnchangedAndEchoesIt)
{
    m.con.locate(14, 1);
    m.terminal.type(" SMITH, J \r");
    EXPECT_EQ(m.con.ask_line("ENTER YOUR NAME: "), " SMITH, J ");
    EXPECT_EQ(m.text_at(14, 1, 27), "ENTER YOUR NAME:  SMITH, J ");
    EXPECT_EQ(m.con.screen().cursor.row, 15);
}

TEST_F(TypedLines, BackspaceAndEscapeEraseWhatWasTyped)
{
    m.terminal.type("ABX\bC");
    // The length is given because the key starts with a zero byte, which would otherwise end the
    // string at once.
    m.terminal.press(std::string("\0\x48", 2));  // a cursor key is no character
    // ESC erases the whole "ABC", the first backspace takes the Z, and the second finds nothing
    // left to erase.
    m.terminal.type("\x1bZ\b\bQ\r");
    EXPECT_EQ(m.con.ask_line("> "), "Q");
    EXPECT_EQ(m.text_at(1, 1, 6), "> Q   ");
}

TEST_F(TypedLines, AltKeysAndCtrlJAreDroppedLikeTheOtherKeysThatTypeNothing)
{
    m.terminal.type("AB");
    // ESC followed at once by a character is taken as one Alt key here, so "AB" is not erased as
    // it would be by ESC alone.
    test_kit::send_from_terminal(m.terminal,
                                 "\x1bx\x1b"
                                 "1\n\x1b-");
    m.terminal.type("C\r");
    EXPECT_EQ(m.con.ask_line("> "), "ABC");
    EXPECT_EQ(m.text_at(1, 1, 6), "> ABC ");
    EXPECT_EQ(m.terminal.beeps, 0);
}

TEST_F(TypedLines, BackspaceFollowsTheEchoAcrossRows)
{
    m.con.locate(2, 70);
    // The prompt ends at column 71, so "0" to "8" fill columns 72 to 80 and "9AB" falls on row 3.
    // The three backspaces clear just that part.
    m.terminal.type("0123456789AB\b\b\b\r");
    EXPECT_EQ(m.con.ask_line("> "), "012345678");
    EXPECT_EQ(m.text_at(2, 72, 80), "012345678");
    EXPECT_EQ(m.text_at(3, 1, 3), "   ");
}

TEST_F(TypedLines, LineIsLimitedTo255Characters)
{
    m.terminal.type(std::string(257, 'k') + "\r");
    EXPECT_EQ(m.con.ask_line(""), std::string(255, 'k'));
    // One beep for each of the two characters over the limit; Enter is still taken.
    EXPECT_EQ(m.terminal.beeps, 2);
}

TEST_F(TypedLines, AskFieldRedoesARefusedAnswer)
{
    m.con.locate(16, 1);
    m.terminal.type("A,B\r  b  \r");
    EXPECT_EQ(m.con.ask_field("DRIVE ", true), "b");
    EXPECT_EQ(m.text_at(16, 1, 11), "DRIVE ? A,B");
    EXPECT_EQ(m.row(17), std::string(80, ' ')) << "an empty row stands between line and message";
    EXPECT_EQ(m.text_at(18, 1, 16), "Redo from start ");
    // The echo keeps the blanks as typed; only the returned answer is trimmed.
    EXPECT_EQ(m.text_at(19, 1, 13), "DRIVE ?   b  ");
}

TEST_F(TypedLines, AskFieldWithoutMarkWritesNoQuestionMark)
{
    m.terminal.type("x\r");
    EXPECT_EQ(m.con.ask_field("Sort: ", false), "x");
    EXPECT_EQ(m.text_at(1, 1, 8), "Sort: x ");
}

}  // namespace
