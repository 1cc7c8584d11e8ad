// The command line read as getopt_long reads it: each form of an option,
// the words after --, several values, and the one-line refusals.
#include "host/system/long_options.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using host::LongOption;
using host::Operands;
using Value = LongOption::Value;

// A letter of 0 marks an option that has only its long name. Names that share a beginning are
// there for the abbreviation cases: "--st" fits stock and start, "--sto" only stock. The ambiguity
// message lists the candidates in the order of this table, so reordering it changes expected
// texts.
constexpr std::array options{
    LongOption{"drive-a", 0, Value::several}, LongOption{"drive-b", 0, Value::several},
    LongOption{"stock", 0, Value::one},       LongOption{"start", 0, Value::one},
    LongOption{"output", 'o', Value::one},    LongOption{"help", 'h', Value::none},
    LongOption{"version", 0, Value::none},
};

// What the reader gives, in order: "--name=v1,v2" for an option, "[word]"
// for an operand, and "! problem" where it stopped.
std::string read(std::vector<std::string_view> args, Operands operands)
{
    host::LongOptionReader reader(args, options, operands);
    std::string text;
    // next() comes back empty both at the end of the words and at a refusal; only problem(), asked
    // after the loop, tells the two apart.
    while (auto word = reader.next()) {
        text += text.empty() ? "" : " ";
        // An operand has no option, and its word is the first of its values.
        if (word->option == nullptr) {
            text += "[" + word->values.front() + "]";
            continue;
        }
        // The name comes from the table, not from the word typed, so "--sto=a" shows as
        // "--stock=a" and "-h" as "--help".
        text += "--" + std::string(word->option->name);
        // A flag has no values and adds nothing here, while an empty value still adds its "=":
        // "--stock=" is told apart from an option without a value.
        for (std::size_t i = 0; i < word->values.size(); ++i) {
            text += (i == 0 ? "=" : ",") + word->values[i];
        }
    }
    // What was read before the refusal stays in front of it, as in "--help ! unexpected argument
    // 'stray' (try --help)".
    if (reader.problem()) {
        text += (text.empty() ? "! " : " ! ") + *reader.problem();
    }
    return text;
}

// One command line and the text that read() must make of it.
struct FormCase {
    const char* name;
    // Views of string literals, which last as long as the program, so the cases can be copied
    // freely.
    std::vector<std::string_view> args;
    Operands operands;
    const char* gives;
};

// GoogleTest finds this by its name and shows the case by it in messages, instead of dumping the
// bytes of the struct.
void PrintTo(const FormCase& each, std::ostream* os)
{
    *os << each.name;
}

class OptionForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(OptionForms, ReadAsGetoptLongReadsThem)
{
    EXPECT_EQ(read(GetParam().args, GetParam().operands), GetParam().gives);
}

constexpr auto taken = Operands::taken;
constexpr auto refused = Operands::refused;

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores. In the case with "-" among the values, the lone dash ends the values of
// --drive-a and is an operand itself, whereas --drive-b=c.img goes on to take d.img.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionForms,
    ::testing::Values(
        FormCase{"value_after_equals", {"--stock=a4-35"}, taken, "--stock=a4-35"},
        FormCase{"value_as_next_word", {"--stock", "a4-35"}, taken, "--stock=a4-35"},
        FormCase{"value_that_begins_with_a_dash", {"--output", "-x.pdf"}, taken, "--output=-x.pdf"},
        FormCase{"empty_value_after_equals", {"--stock="}, taken, "--stock="},
        FormCase{"unique_abbreviation", {"--vers", "--sto=a", "--o", "x"}, taken, "--version --stock=a --output=x"},
        FormCase{"exact_name_though_a_prefix_of_none", {"--help"}, taken, "--help"},
        FormCase{"ambiguous_abbreviation", {"--st", "3"}, taken, "! option '--st' is ambiguous: --stock, --start"},
        FormCase{"ambiguous_with_a_value",
                 {"--drive=a.img"},
                 taken,
                 "! option '--drive' is ambiguous: --drive-a, --drive-b"},
        FormCase{"letter_with_the_value_joined", {"-ox.pdf", "-h"}, taken, "--output=x.pdf --help"},
        FormCase{"letter_with_the_value_next", {"-o", "x.pdf"}, taken, "--output=x.pdf"},
        FormCase{"several_values_up_to_a_dash",
                 {"--drive-a", "a.img", "b.img", "-", "--drive-b=c.img", "d.img"},
                 taken,
                 "--drive-a=a.img,b.img [-] --drive-b=c.img,d.img"},
        FormCase{"several_values_end_at_a_double_dash",
                 {"--drive-a", "a.img", "--", "b.img", "--help"},
                 taken,
                 "--drive-a=a.img [b.img] [--help]"},
        FormCase{"operands_in_order_among_options",
                 {"in.prn", "-o", "x.pdf", "more"},
                 taken,
                 "[in.prn] --output=x.pdf [more]"},
        FormCase{"double_dash_alone_at_the_end", {"--help", "--"}, taken, "--help"},
        FormCase{"operand_refused",
                 {"--help", "stray", "--version"},
                 refused,
                 "--help ! unexpected argument 'stray' (try --help)"},
        FormCase{"operand_after_double_dash_refused", {"--", "x"}, refused, "! unexpected argument 'x' (try --help)"},
        FormCase{"double_dash_ends_without_operands", {"--drive-a", "a", "--"}, refused, "--drive-a=a"},
        FormCase{"unknown_long_option", {"--colour=red"}, taken, "! unknown option '--colour=red' (try --help)"},
        FormCase{"unknown_letter", {"-x"}, taken, "! unknown option '-x' (try --help)"},
        FormCase{"missing_value", {"--stock"}, taken, "! option '--stock' needs a value"},
        FormCase{"missing_value_of_an_abbreviation", {"--out"}, taken, "! option '--output' needs a value"},
        FormCase{"missing_value_of_a_letter", {"in", "-o"}, taken, "[in] ! option '-o' needs a value"},
        FormCase{"value_given_to_a_flag", {"--help=yes"}, taken, "! option '--help' takes no value"},
        FormCase{"control_bytes_shown_as_question_marks",
                 {"--bo\x1b[2J", "-\x01"},
                 taken,
                 "! unknown option '--bo?[2J' (try --help)"},
        FormCase{"control_letter_shown_as_a_question_mark", {"-\x07"}, taken, "! unknown option '-?' (try --help)"}),
    [](const auto& each) { return std::string(each.param.name); });

// getopt_long keeps its place in the C library: each reader starts afresh.
TEST(LongOptionReader, StartsAfreshAfterAReaderLeftMidway)
{
    {
        // Two letters share the first word, so a reader stopped after "h" still has "o" ahead of
        // it within that word.
        const std::vector<std::string_view> args{"-ho", "x", "--stock", "a"};
        host::LongOptionReader left(args, options, taken);
        ASSERT_TRUE(left.next());
    }
    // Both readings must start at their own first word; the second also follows a reader that ran
    // to its end.
    EXPECT_EQ(read({"--stock", "b"}, taken), "--stock=b");
    EXPECT_EQ(read({"-h"}, taken), "--help");
}

// POSIXLY_CORRECT stops GNU programs at their first operand; these readers
// take options after operands (or refuse operands) whatever it says.
TEST(LongOptionReader, OrderDoesNotHangOnPosixlyCorrect)
{
    ::setenv("POSIXLY_CORRECT", "1", 1);
    // Read while the variable is set and compared only after it is removed.
    const auto text = read({"in.prn", "-o", "x.pdf"}, taken);
    ::unsetenv("POSIXLY_CORRECT");
    // Stopping at the first operand would give "[in.prn] [-o] [x.pdf]" instead.
    EXPECT_EQ(text, "[in.prn] --output=x.pdf");
}

}  // namespace
