#include "viewer/tagview_command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/label_streams.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/tagview_run.hpp"

namespace {

using viewer::CommandSet;
using viewer::TagviewCommand;

std::variant<TagviewCommand, viewer::TagviewCommandError> parse(std::vector<std::string_view> args)
{
    return viewer::parse_tagview_command_line(args);
}

struct ErrorCase {
    const char* name;
    std::vector<std::string_view> args;
    const char* says;
};

void PrintTo(const ErrorCase& each, std::ostream* os)
{
    *os << each.name;
}

class RefusedCommandLine : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RefusedCommandLine, SaysWhy)
{
    const auto parsed = parse(GetParam().args);
    const auto* error = std::get_if<viewer::TagviewCommandError>(&parsed);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->message.find(GetParam().says), std::string::npos) << error->message;
    EXPECT_EQ(error->message.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(ErrorCase{"no_input", {"-o", "x.pdf"}, "no input"},
                      ErrorCase{"no_output", {"in.prn"}, "no output"},
                      ErrorCase{"two_inputs", {"a.prn", "b.prn", "-o", "x.pdf"}, "more than one input"},
                      ErrorCase{"unknown_format", {"in.prn", "-o", "x.jpg"}, ".pdf, .png or .svg"},
                      ErrorCase{"unknown_option", {"--colour", "in.prn"}, "unknown option '--colour'"},
                      ErrorCase{"missing_value", {"in.prn", "-o"}, "needs a value"},
                      ErrorCase{"unknown_kind", {"--kind", "oki", "in.prn", "-o", "x.pdf"}, "epson, ibm or auto"},
                      ErrorCase{"unknown_stock", {"--stock", "a5", "in.prn", "-o", "x.pdf"}, "letter-525"},
                      ErrorCase{"start_not_a_number", {"--start", "2x", "in.prn", "-o", "x.pdf"}, "'2x'"},
                      ErrorCase{"start_zero", {"--start=0", "in.prn", "-o", "x.pdf"}, "from 1 up"},
                      ErrorCase{"start_on_the_strip", {"--start", "2", "in.prn", "-o", "x.pdf"}, "sheet stock"},
                      ErrorCase{"start_beyond_the_sheet",
                                {"--stock", "letter-35", "--start", "10", "in.prn", "-o", "x.pdf"},
                                "beyond the 9 labels"},
                      ErrorCase{"print_to_no_queue", {"in.prn", "--print", "/dev/lp0"}, "--print wants a CUPS queue"},
                      ErrorCase{"print_and_output", {"in.prn", "--print", "cups:Q", "-o", "x.pdf"}, "not both"},
                      ErrorCase{"print_on_the_strip", {"--stock", "continuous", "in.prn", "--print", "cups:Q"},
                                "label sheets"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(TagviewCommandLine, TakesEveryOption)
{
    const auto parsed = parse({"--kind", "ibm", "--stock=a4-525", "--start", "14", "-", "--output", "sheet.svg"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->command_set, CommandSet::ibm);
    EXPECT_EQ(command->stock, viewer::find_label_stock("a4-525"));
    EXPECT_EQ(command->start, 14);
    EXPECT_EQ(command->input, "-");
    EXPECT_EQ(command->output, "sheet.svg");
}

// The queue's paper chooses the sheets when none is named, so --start is
// checked against them later.
TEST(TagviewCommandLine, PrintTakesAQueueAndAStartWithoutAStock)
{
    const auto parsed = parse({"--start", "9", "kept.prn", "--print", "cups-pdf:Laser"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->print);
    EXPECT_EQ(command->print->queue, "Laser");
    EXPECT_EQ(command->print->form, machine::CupsForm::drawn);
    EXPECT_EQ(command->start, 9);
    EXPECT_TRUE(command->start_given);
    EXPECT_TRUE(command->output.empty());
}

TEST(TagviewCommandLine, DefaultsToEpsonOnTheStrip)
{
    const auto parsed = parse({"in.prn", "-o", "x.png"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->command_set, CommandSet::epson);
    EXPECT_EQ(command->stock, nullptr);
    EXPECT_EQ(command->start, 1);
    const auto automatic = parse({"--kind", "auto", "in.prn", "-o", "x.png"});
    EXPECT_FALSE(std::get<TagviewCommand>(automatic).command_set.has_value());
}

class TagviewRun : public ::testing::Test {
protected:
    int run(std::vector<std::string_view> args, const std::string& input = "")
    {
        std::istringstream standard_input(input);
        return viewer::run_tagview(args, standard_input, out, err);
    }

    test_kit::TempFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(TagviewRun, RendersStandardInput)
{
    const auto output = (folder.path() / "label.pdf").string();
    const auto stream = test_kit::label_35(CommandSet::ibm, test_kit::Disk{});
    EXPECT_EQ(run({"--kind", "ibm", "-", "-o", output}, stream), 0);
    EXPECT_TRUE(err.str().empty()) << err.str();
    EXPECT_TRUE(std::filesystem::file_size(output) > 0);
}

TEST_F(TagviewRun, ProblemsAreOneLineAndStatus2)
{
    const auto missing = (folder.path() / "missing.prn").string();
    const auto output = (folder.path() / "x.pdf").string();
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {missing, "-o", output}, {"--stock", "tape", missing, "-o", output}, {folder.path().c_str(), "-o", output}}) {
        err.str("");
        EXPECT_EQ(run(args), viewer::tagview_failed);
        const std::string said = err.str();
        EXPECT_TRUE(said.starts_with("tagview: ")) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(TagviewRun, HelpGivesEveryOptionAndStockALineAndVersionOneLine)
{
    EXPECT_EQ(run({"--help"}), 0);
    const std::string help = out.str();
    const auto lines_starting = [&](const std::string& start) {
        int count = 0;
        std::istringstream in(help);
        for (std::string line; std::getline(in, line);) {
            EXPECT_LT(line.size(), 80u) << line;
            count += line.starts_with(start) ? 1 : 0;
        }
        return count;
    };
    // Every option the parser takes (the table of TakesEveryOption and the
    // actions), each on a line of its own.
    for (const char* option : {"  --kind KIND ", "  --stock NAME ", "  --start N ", "  -o, --output OUTPUT ",
                               "  --print QUEUE ", "  -h, --help ", "  --version "}) {
        EXPECT_EQ(lines_starting(option), 1) << option;
    }
    for (const auto& stock : viewer::label_stocks()) {
        EXPECT_EQ(lines_starting("      " + std::string(stock.name) + " "), 1) << stock.name;
        EXPECT_NE(help.find(stock.description), std::string::npos) << stock.description;
    }
    for (const char* action : {"-h", "--help"}) {
        out.str("");
        EXPECT_EQ(run({action}), 0);
        EXPECT_EQ(out.str(), help);
    }
    out.str("");
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str(), "tagview (Disk Tagscriber) " TAGSCR_VERSION "\n");
}

}  // namespace
