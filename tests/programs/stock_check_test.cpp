#include "programs/stock_check.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

using machine::LabelSize;
using programs::MachineWiring;

// The programs started below change into a temporary folder first, so this path has to be absolute
// for them to find the templates.
const std::string test_templates = std::string(TAGSCR_SOURCE_DIR) + "/tests/data/label_templates.xml";

// Gives a wiring with a PDF as the printer and the rest left at its defaults; without a start
// argument the wiring carries no --start at all.
MachineWiring wiring_for(std::string stock, std::optional<int> start = std::nullopt)
{
    MachineWiring wiring;
    wiring.printer = "labels.pdf";
    wiring.stock = std::move(stock);
    wiring.start = start;
    return wiring;
}

// A built-in stock is checked in the program; the helper is not asked.
TEST(StockCheck, ABuiltInStockMustHoldTheProgramsLabel)
{
    int asked = 0;
    const host::StockQuery ask = [&](const host::StockQuestion&) {
        ++asked;
        return host::StockAnswer{};
    };
    // The force column turns the refused pair of letter-35 and the 5.25-inch label into an
    // accepted one. "A4 525" must reach the same built-in stock as "a4-525": if the capital or the
    // blank made it an unknown name, the helper would be asked and the count at the end would not
    // be 0.
    const struct {
        const char* stock;
        LabelSize size;
        bool force;
        bool refused;
    } cases[] = {
        {"letter-35", LabelSize::three_and_a_half, false, false},
        {"letter-35", LabelSize::five_and_a_quarter, false, true},
        {"letter-35", LabelSize::five_and_a_quarter, true, false},
        {"a4-525", LabelSize::five_and_a_quarter, false, false},
        {"A4 525", LabelSize::three_and_a_half, false, true},
    };
    for (const auto& c : cases) {
        auto wiring = wiring_for(c.stock);
        wiring.stock_force = c.force;
        const auto problem = programs::check_stock(wiring, c.size, ask);
        EXPECT_EQ(problem.has_value(), c.refused) << c.stock << ": " << problem.value_or("");
        // A refusal has to say what size the label needs and name the option that overrides it, so
        // both are looked for in the text.
        if (problem) {
            EXPECT_NE(problem->find("needs"), std::string::npos) << *problem;
            EXPECT_NE(problem->find("--stock-force"), std::string::npos) << *problem;
        }
    }
    EXPECT_EQ(asked, 0);
}

// Any other name is the helper's to look up; its places then bound --start,
// and what it says reaches the terminal without control bytes.
TEST(StockCheck, ATemplateStockIsAskedOfTheHelper)
{
    host::StockQuestion question;
    host::StockAnswer answer{6, {}, std::nullopt};
    const host::StockQuery ask = [&](const host::StockQuestion& asked) {
        question = asked;
        return answer;
    };
    auto wiring = wiring_for("Testco D-35", 6);
    wiring.stock_file = "mine.xml";
    // Place 6 of 6 is the last one allowed, so this wiring passes while the next, with 7, is
    // refused. The call also writes to the wiring it is given: template_places is filled from the
    // helper's answer, which is why the wiring is a named variable.
    EXPECT_EQ(programs::check_stock(wiring, LabelSize::three_and_a_half, ask), std::nullopt);
    EXPECT_EQ(question.name, "Testco D-35");
    EXPECT_EQ(question.stock_file, "mine.xml");
    EXPECT_EQ(question.size, LabelSize::three_and_a_half);
    EXPECT_EQ(wiring.template_places, 6);
    auto beyond = wiring_for("Testco D-35", 7);
    EXPECT_EQ(programs::check_stock(beyond, LabelSize::three_and_a_half, ask),
              "--start 7 is beyond the 6 labels of a Testco D-35 sheet");
    // A refusal that quotes a name with an ESC byte in it, as it might come from the command line.
    // The literals are split because the 5 would otherwise be read as part of the hexadecimal
    // escape. The text handed on must show ? in place of the ESC, so that it cannot steer the
    // terminal.
    answer = {std::nullopt,
              "unknown stock 'a\x1b"
              "5'",
              std::nullopt};
    auto unknown = wiring_for(
        "a\x1b"
        "5");
    EXPECT_EQ(programs::check_stock(unknown, LabelSize::three_and_a_half, ask), "unknown stock 'a?5'");
}

// The helper's answers, as the label programs get them from the built tagscr-draw.
TEST(StockCheck, TheBuiltHelperAnswersAboutATemplate)
{
    const auto helper = test_kit::built_program("tagscr-draw");
    const host::HelperLookup lookup = [&] { return std::optional(helper); };
    // An accepted stock answers with its number of places, a refused one with none and a reason.
    // For the 5.25-inch label on Testco D-35 the reason adds the margin to the printed size: 3.79
    // + 0.1 = 3.89 and 1.25 + 0.1 = 1.35, and 3.89 is wider than the 2.8 inches there are. With
    // force the same pair gives 6 places. The name is found in either spelling, testco-d-35 or
    // Testco D-35.
    const struct {
        const char* name;
        LabelSize size;
        bool force;
        std::optional<int> places;
        const char* says;
    } cases[] = {
        {"testco-d-35", LabelSize::three_and_a_half, false, 6, ""},
        {"Testco D-525X", LabelSize::five_and_a_quarter, false, 10, ""},
        {"Testco D-35", LabelSize::five_and_a_quarter, false, std::nullopt,
         "stock Testco D-35 has labels of 2.8 x 2.8 in; a 5.25-inch label prints 3.79 x 1.25 in, with the printer's "
         "margin of 0.1 in it needs 3.89 x 1.35 in"},
        {"Testco D-35", LabelSize::five_and_a_quarter, true, 6, ""},
        {"Testco CD-1", LabelSize::three_and_a_half, false, std::nullopt, "only rectangular labels"},
        {"Testco Nothing", LabelSize::three_and_a_half, false, std::nullopt, "unknown stock 'Testco Nothing'"},
        {"continuous", LabelSize::three_and_a_half, false, std::nullopt, "not label sheets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = host::ask_helper_about_stock({c.name, test_templates, c.size, c.force}, lookup);
        EXPECT_EQ(answer.places, c.places);
        EXPECT_NE(answer.problem.find(c.says), std::string::npos) << answer.problem;
    }
    // A lookup that finds no helper must come back as a problem in the answer, not as an exception
    // or a crash.
    const host::HelperLookup nowhere = [] { return std::optional<std::filesystem::path>(); };
    EXPECT_NE(host::ask_helper_about_stock({"Testco D-35", {}, LabelSize::three_and_a_half, false}, nowhere)
                  .problem.find("not beside the program"),
              std::string::npos);
}

// A template of as many labels as a sheet may hold (machine::most_labels_a_sheet)
// is taken by the helper, and the label program takes its answer; one more
// is refused by the helper with the reason.
TEST(StockCheck, TheLargestSheetATemplateMayHaveIsTaken)
{
    test_kit::TempFolder folder;
    const auto helper = test_kit::built_program("tagscr-draw");
    const host::HelperLookup lookup = [&] { return std::optional(helper); };
    // Writes a template of 100 labels across and the given number down, at a pitch of 3 inches.
    // The paper is 310 inches high, so 101 rows (303 inches) still fit and only the count can be
    // the reason for a refusal. The stream is a temporary that is closed at the end of its
    // statement, so the file is complete when its path is returned.
    const auto sheet_of = [&](const std::string& part, int down) {
        const auto file = folder.path() / (part + ".xml");
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<Glabels-templates>\n  <Template brand=\"Testco\" part=\""
                            << part << "\" size=\"Other\" width=\"300in\" height=\"310in\">\n"
                            << "    <Label-rectangle id=\"0\" width=\"2.8in\" height=\"2.8in\" round=\"0\">\n"
                            << "      <Layout nx=\"100\" ny=\"" << down
                            << "\" x0=\"0\" y0=\"0\" dx=\"3in\" dy=\"3in\"/>\n"
                            << "    </Label-rectangle>\n  </Template>\n</Glabels-templates>\n";
        return file.string();
    };
    // With a limit of 10000, the first sheet has 100 rows and 10000 labels, exactly the limit; the
    // second has 101 rows and 10100 labels.
    const struct {
        const char* part;
        int down;
        std::optional<int> places;
        const char* says;
    } cases[] = {
        {"Full", machine::most_labels_a_sheet / 100, machine::most_labels_a_sheet, ""},
        {"Over", machine::most_labels_a_sheet / 100 + 1, std::nullopt, "more than 10000 labels a sheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const auto answer = host::ask_helper_about_stock(
            {std::string("Testco ") + c.part, sheet_of(c.part, c.down), LabelSize::three_and_a_half, false}, lookup);
        EXPECT_EQ(answer.places, c.places) << answer.problem;
        EXPECT_NE(answer.problem.find(c.says), std::string::npos) << answer.problem;
    }
}

// The label program refuses a template stock that does not fit before its
// first screen: no terminal is needed to be told.
TEST(StockCheck, TheProgramRefusesAStockThatDoesNotFitBeforeItsFirstScreen)
{
    test_kit::TempFolder folder;
    const auto said = (folder.path() / "said.txt").string();
    // Only the error output is kept, in a file, while the standard output is thrown away; the
    // refusal must therefore come on the error output to be seen.
    const std::string command = "cd " + test_kit::shell_quoted(folder.path().string()) + " && " +
                                test_kit::shell_quoted(test_kit::built_program("tagscrsl").string()) +
                                " --printer labels.pdf --stock 'Testco Tiny' --stock-file " +
                                test_kit::shell_quoted(test_templates) + " </dev/null >/dev/null 2>" +
                                test_kit::shell_quoted(said);
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS means something only when the program
    // ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream file(said);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The needed size is the printed size plus the margin: 2.62 + 0.03 = 2.65 and 2.47 + 0.03 =
    // 2.5, both larger than the 2 x 1 inches of this label.
    EXPECT_EQ(text,
              "tagscrsl: stock Testco Tiny has labels of 2 x 1 in; a 3.5-inch label prints 2.62 x 2.47 in, with the "
              "least margin of 0.03 in it needs 2.65 x 2.5 in "
              "(--stock-force draws on it, clipped)\n");
    // A refused run must leave no picture behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "labels.pdf"));
}

// The 3.5-inch label program on a stock whose labels hold its label but not
// the IBM closing line with an owner's name of 23 characters (which
// tagscr21's setup takes into the shared DSET) says so once, before its
// first screen, for a built-in stock and a template alike.
TEST(StockCheck, TheProgramSaysAtStartWhenTheLongestClosingLineDoesNotFit)
{
    // Both stocks take the label itself, but have room for owner's names of 18 and 19 characters
    // where 23 are possible. The quotes around Testco D-35 belong to the shell, since the stock is
    // put into the command as it stands.
    const struct {
        const char* stock;
        const char* said;
    } cases[] = {
        {"letter-35",
         "tagscrsl: on stock letter-35 the closing line holds an owner's name of at most 18 characters; a longer one "
         "(the other program's setup takes 23) is clipped at the label's right edge\n"},
        {"'Testco D-35'",
         "tagscrsl: on stock Testco D-35 the closing line holds an owner's name of at most 19 characters; a longer one "
         "(the other program's setup takes 23) is clipped at the label's right edge\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        test_kit::TempFolder folder;
        const auto said = (folder.path() / "said.txt").string();
        // TERM=dumb names a terminal the program will not draw on, so the run ends by itself after
        // the notice, whatever terminal the tests were started from.
        const std::string command = "cd " + test_kit::shell_quoted(folder.path().string()) + " && TERM=dumb " +
                                    test_kit::shell_quoted(test_kit::built_program("tagscrsl").string()) +
                                    " --printer labels.pdf --stock " + c.stock + " --stock-file " +
                                    test_kit::shell_quoted(test_templates) + " </dev/null >/dev/null 2>" +
                                    test_kit::shell_quoted(said);
        const int status = std::system(command.c_str());
        // Only a normal end is asked for, not a certain status, because the run is bound to stop
        // at the terminal.
        ASSERT_TRUE(WIFEXITED(status));
        std::ifstream file(said);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Compares the first line with its newline; what the program says about the terminal may
        // follow. With no newline at all, npos + 1 wraps to 0 and the empty string fails the
        // comparison.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.said) << text;
        // Searching from the end of the first line on shows that the notice is not given a second
        // time.
        EXPECT_EQ(text.find("closing line", text.find('\n')), std::string::npos) << text;
    }
}

}  // namespace
