// The manual pages say what the programs do: every option of --help, every
// stock, every run-time error with its text and hint, the files. Read from
// the pages' sources as the build fills them in; how they format is checked
// by tests/install/man_format_test.sh.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error.hpp"
#include "flow/error_handler.hpp"
#include "host/printer/printer_target_forms.hpp"
#include "programs/box/tagbox_command_line.hpp"
#include "programs/command_line.hpp"
#include "programs/viewing/tagview_command_line.hpp"
#include "viewer/stream/label_stock.hpp"

namespace {

std::string page_source(const std::string& page)
{
    const auto path = std::string(TAGSCR_BINARY_DIR) + "/man/" + page + ".scd";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The option names that a --help text lists: the first words of its lines
// that begin with two blanks and a dash ("-h," gives "-h").
std::vector<std::string> options_in_help(const std::string& help)
{
    std::vector<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) {
            continue;
        }
        std::istringstream words(line);
        for (std::string word; words >> word && word.starts_with('-');) {
            if (word.ends_with(',')) {
                word.pop_back();
            }
            options.push_back(word);
        }
    }
    return options;
}

// A page lists an option as a bold term: *--printer*.
void expect_every_option(const std::string& page, const std::string& help)
{
    const auto source = page_source(page);
    const auto options = options_in_help(help);
    EXPECT_GE(options.size(), 5u) << help;
    for (const auto& option : options) {
        EXPECT_NE(source.find("*" + option + "*"), std::string::npos) << page << ": " << option;
    }
}

TEST(ManualPages, ListEveryOptionOfHelp)
{
    for (const std::string program : {"tagscr21", "tagscrsl"}) {
        expect_every_option(program, programs::usage_text(program));
    }
    expect_every_option("tagview", viewer::tagview_usage());
    expect_every_option("tagbox", tagbox::tagbox_usage());
}

TEST(ManualPages, LabelProgramsListEveryErrorWithItsTextAndHint)
{
    constexpr std::string_view no_text = "Unprintable error";
    ASSERT_EQ(console::error_text(1), no_text);
    for (const std::string program : {"tagscr21", "tagscrsl"}) {
        const auto source = page_source(program);
        for (int number = 1; number < 256; ++number) {
            const auto text = console::error_text(number);
            if (text == no_text) {
                continue;
            }
            const auto hint = flow::error_hint(number);
            const std::string entry = "*" + std::to_string(number) + "* " + std::string(text) + ", " +
                                      (hint.empty() ? "no hint" : "hint \"" + std::string(hint) + "\"");
            EXPECT_NE(source.find("\n" + entry + "\n"), std::string::npos) << program << ": " << entry;
        }
    }
}

TEST(ManualPages, LabelProgramsNameTheirFilesAndTheOtherProgram)
{
    const struct {
        std::string program;
        std::string other;
        std::string owner_limit;
    } pages[] = {{"tagscr21", "tagscrsl", "23"}, {"tagscrsl", "tagscr21", "18"}};
    for (const auto& page : pages) {
        const auto source = page_source(page.program);
        EXPECT_TRUE(source.starts_with(page.program + "(1) ")) << page.program;
        for (const std::string file : {"*DSET*\n", "*LPT1.PRN*\n", "*LABELS.NXT*\n"}) {
            EXPECT_NE(source.find("\n" + file), std::string::npos) << page.program << ": " << file;
        }
        EXPECT_NE(source.find("*" + page.other + "*(1)"), std::string::npos) << page.program;
        EXPECT_NE(source.find("at most " + page.owner_limit + " characters"), std::string::npos) << page.program;
        static const std::regex unfilled("@[A-Z_]+@");
        EXPECT_FALSE(std::regex_search(source, unfilled)) << page.program << ": a value left unfilled";
    }
}

// The terms of a section's list: the lines that follow a blank line and do
// not begin with a tab, up to the next heading.
std::vector<std::string> terms_of_section(const std::string& source, const std::string& heading)
{
    std::vector<std::string> terms;
    const auto start = source.find("\n# " + heading + "\n");
    if (start == std::string::npos) {
        return terms;
    }
    std::istringstream lines(source.substr(start + heading.size() + 4));
    std::string previous;
    for (std::string line; std::getline(lines, line) && !line.starts_with("# "); previous = line) {
        if (previous.empty() && !line.empty() && !line.starts_with('\t')) {
            terms.push_back(line);
        }
    }
    return terms;
}

TEST(ManualPages, LabelProgramsListExactlyThePrinterTargetsOfTheTable)
{
    std::vector<std::string> table;
    for (const auto& form : host::printer_target_forms()) {
        table.emplace_back(form.term);
    }
    for (const std::string program : {"tagscr21", "tagscrsl"}) {
        EXPECT_EQ(terms_of_section(page_source(program), "PRINTER TARGETS"), table) << program;
    }
}

TEST(ManualPages, TagviewListsEveryStock)
{
    const auto source = page_source("tagview");
    for (const auto& stock : machine::built_in_stocks()) {
        EXPECT_NE(source.find("|  " + std::string(stock.name) + "\n"), std::string::npos) << stock.name;
    }
}

}  // namespace
