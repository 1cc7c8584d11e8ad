/*
 * Holds tagview's command line to its contract at three depths. The first tests call the parser
 * alone and look at the command or the error it returns. The TagviewRun tests then call
 * run_tagview in this process, with string streams for standard input, output and error and a
 * temporary folder for files, and compare the exit status, the message and what is left on disk.
 * One test starts the built program through a shell, so the status is seen as a caller of the
 * program sees it.
 */
#include "programs/viewing/tagview_command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "programs/viewing/tagview_run.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/drawing/output_format.hpp"

namespace {

using viewer::CommandSet;
using viewer::TagviewCommand;

// Takes tagview's own options, since no program is named in the call; --sheets is refused here and
// taken only when draw_helper is passed, as TheDrawingHelperTakesSheets does. The result holds
// either a command or an error, so a test has to ask which one before reading it.
std::variant<TagviewCommand, viewer::TagviewCommandError> parse(std::vector<std::string_view> args)
{
    return viewer::parse_tagview_command_line(args);
}

struct ErrorCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string_view> args;
    // A part of the message, not the whole of it, so the wording around it can change without
    // touching the table.
    const char* says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. Without it a failure would not show the case by its name.
void PrintTo(const ErrorCase& each, std::ostream* os)
{
    *os << each.name;
}

class RefusedCommandLine : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RefusedCommandLine, SaysWhy)
{
    const auto parsed = parse(GetParam().args);
    const auto* error = std::get_if<viewer::TagviewCommandError>(&parsed);
    // Stops the test here when the line was accepted, because the checks below read through the
    // pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->message.find(GetParam().says), std::string::npos) << error->message;
    // The message comes without a line end: a run has to print each problem as one line, and a
    // newline inside it would break that.
    EXPECT_EQ(error->message.find('\n'), std::string::npos);
}

// Some rows break two rules at once and so fix which is told: "--colour in.prn" also lacks an
// output, yet the option is what must be named. Others sit on a limit: letter-35 has 9 labels, so
// --start 10 is the first one refused. "2x" must be refused whole, not read as 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(
        ErrorCase{"no_input", {"-o", "x.pdf"}, "no input"}, ErrorCase{"no_output", {"in.prn"}, "no output"},
        ErrorCase{"two_inputs", {"a.prn", "b.prn", "-o", "x.pdf"}, "more than one input"},
        ErrorCase{"unknown_format", {"in.prn", "-o", "x.jpg"}, ".pdf, .png or .svg"},
        ErrorCase{"unknown_option", {"--colour", "in.prn"}, "unknown option '--colour'"},
        ErrorCase{
            "ambiguous_option", {"--st", "3", "in.prn", "-o", "x.pdf"}, "option '--st' is ambiguous: --stock, --start"},
        ErrorCase{"the_helpers_option", {"--sheets", "-", "-o", "x.pdf"}, "unknown option '--sheets'"},
        ErrorCase{"two_inputs_after_double_dash", {"a.prn", "-o", "x.pdf", "--", "-b.prn"}, "more than one input"},
        ErrorCase{"missing_value", {"in.prn", "-o"}, "needs a value"},
        ErrorCase{"unknown_kind", {"--kind", "oki", "in.prn", "-o", "x.pdf"}, "epson, ibm or auto"},
        ErrorCase{"start_not_a_number", {"--start", "2x", "in.prn", "-o", "x.pdf"}, "'2x'"},
        ErrorCase{"start_zero", {"--start=0", "in.prn", "-o", "x.pdf"}, "from 1 up"},
        ErrorCase{"start_on_the_strip", {"--start", "2", "in.prn", "-o", "x.pdf"}, "sheet stock"},
        ErrorCase{"start_beyond_the_sheet",
                  {"--stock", "letter-35", "--start", "10", "in.prn", "-o", "x.pdf"},
                  "beyond the 9 labels"},
        ErrorCase{"print_to_no_queue", {"in.prn", "--print", "/dev/lp0"}, "--print wants a CUPS queue"},
        ErrorCase{"print_and_output", {"in.prn", "--print", "cups:Q", "-o", "x.pdf"}, "not both"},
        ErrorCase{"print_on_the_strip", {"--stock", "continuous", "in.prn", "--print", "cups:Q"}, "label sheets"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(TagviewCommandLine, TakesEveryOption)
{
    // Mixes a value in the next word with one after "=", and puts the input between options. A
    // lone "-" is an operand, not an option without a letter.
    const auto parsed = parse({"--kind", "ibm", "--stock=a4-525", "--start", "14", "-", "--output", "sheet.svg"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->command_set, CommandSet::ibm);
    ASSERT_TRUE(command->stock.has_value());
    EXPECT_EQ(command->stock->name, "a4-525");
    EXPECT_EQ(command->start, 14);
    EXPECT_EQ(command->input, "-");
    EXPECT_EQ(command->output, "sheet.svg");
}

// The queue's paper chooses the sheets when none is named, so --start is
// checked against them later.
TEST(TagviewCommandLine, PrintTakesAQueueAndAStartWithoutAStock)
{
    // The word before the colon picks the form and the rest is the queue: "cups-pdf:Laser" gives
    // the drawn form and the queue "Laser". Compare start_on_the_strip above, where --start
    // without a stock is refused because the output is a file.
    const auto parsed = parse({"--start", "9", "kept.prn", "--print", "cups-pdf:Laser"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->print);
    EXPECT_EQ(command->print->queue, "Laser");
    EXPECT_EQ(command->print->form, host::CupsForm::drawn);
    EXPECT_EQ(command->start, 9);
    // The start is 1 when none is given, so the number alone cannot tell "--start 1" from no
    // --start; this flag can.
    EXPECT_TRUE(command->start_given);
    EXPECT_TRUE(command->output.empty());
}

// getopt_long's forms: abbreviations, =value and the next word, -oFILE,
// operands anywhere, and -- before an input that begins with a dash.
TEST(TagviewCommandLine, TakesTheFormsOfGetoptLong)
{
    // The third row shows why "--" matters: without it "-odd.prn" would be read as -o with the
    // value "dd.prn". The first row's "-ox.svg" is that very form, giving "x.svg".
    const struct {
        std::vector<std::string_view> args;
        std::optional<CommandSet> kind;
        const char* input;
        const char* output;
    } cases[] = {
        {{"--k=ibm", "-ox.svg", "in.prn"}, CommandSet::ibm, "in.prn", "x.svg"},
        {{"in.prn", "--out", "x.pdf", "--kind", "epson"}, CommandSet::epson, "in.prn", "x.pdf"},
        {{"--outp=x.png", "--", "-odd.prn"}, std::nullopt, "-odd.prn", "x.png"},
        {{"-", "-o", "x.pdf"}, std::nullopt, "-", "x.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto parsed = parse(c.args);
        const auto* command = std::get_if<TagviewCommand>(&parsed);
        // The message after << is evaluated only when the check fails, and then the result does
        // hold an error. Read on a good result, std::get would throw.
        ASSERT_NE(command, nullptr) << std::get<viewer::TagviewCommandError>(parsed).message;
        EXPECT_EQ(command->command_set, c.kind);
        EXPECT_EQ(command->input, c.input);
        EXPECT_EQ(command->output, c.output);
    }
    // Neither line has an input or an output, so these actions must be accepted without them. In
    // the second, --he comes first and ends the matter before --bogus is refused. An error in
    // place of a command would make std::get throw and fail the test.
    for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--vers"}, {"--he", "--bogus"}}) {
        EXPECT_NE(std::get<TagviewCommand>(parse(args)).action, TagviewCommand::Action::render) << args[0];
    }
}

// The stream tells its command set unless --kind forces one.
TEST(TagviewCommandLine, DefaultsToAutoOnTheStrip)
{
    const auto parsed = parse({"in.prn", "-o", "x.png"});
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    // No value means that the stream decides. Leaving --kind out and giving "auto" must both end
    // in this same empty state.
    EXPECT_FALSE(command->command_set.has_value());
    EXPECT_FALSE(command->stock.has_value());
    EXPECT_EQ(command->start, 1);
    for (const auto& [kind, set] : {std::pair{"epson", CommandSet::epson}, {"ibm", CommandSet::ibm}}) {
        EXPECT_EQ(std::get<TagviewCommand>(parse({"--kind", kind, "in.prn", "-o", "x.png"})).command_set, set);
    }
    const auto automatic = parse({"--kind", "auto", "in.prn", "-o", "x.png"});
    EXPECT_FALSE(std::get<TagviewCommand>(automatic).command_set.has_value());
}

// The drawing helper takes --sheets among tagview's options, anywhere.
TEST(TagviewCommandLine, TheDrawingHelperTakesSheets)
{
    // --sheets stands after the input and before another option, to show that its place does not
    // matter.
    const std::vector<std::string_view> args{"--kind", "auto", "-", "--sheets", "--print", "cups-pdf:Laser"};
    const auto parsed = viewer::parse_tagview_command_line(args, viewer::TagviewProgram::draw_helper);
    const auto* command = std::get_if<TagviewCommand>(&parsed);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->sheets);
    EXPECT_EQ(command->input, "-");
    EXPECT_FALSE(std::get<TagviewCommand>(parse({"-", "-o", "x.pdf"})).sheets);
}

// The page size of an SVG file, in points.
std::pair<double, double> svg_size(const std::filesystem::path& svg)
{
    std::ifstream file(svg);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::smatch size;
    // The matches point into the text, so the file's content is kept in a named string until the
    // numbers are read. ASSERT macros cannot be used in a function that returns a value; a failure
    // is recorded instead and a size of 0 by 0 returned, so the caller carries on.
    if (!std::regex_search(text, size, std::regex(R"re(width="([0-9.]+)pt" height="([0-9.]+)pt")re"))) {
        ADD_FAILURE() << "no page size in " << svg;
        return {0, 0};
    }
    return {std::stod(size[1]), std::stod(size[2])};
}

class TagviewRun : public ::testing::Test {
protected:
    // Each call gets a fresh standard input, empty unless one is given, and returns the exit
    // status.
    int run(std::vector<std::string_view> args, const std::string& input = "")
    {
        std::istringstream standard_input(input);
        return viewer::run_tagview(args, standard_input, out, err);
    }

    test_kit::TempFolder folder;
    // GoogleTest makes a new fixture for each test, but within one test both streams keep what
    // earlier runs wrote. A check on a single run's text must empty the stream with str("") first.
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(TagviewRun, RendersStandardInput)
{
    const auto output = (folder.path() / "label.pdf").string();
    const auto stream = test_kit::label_35(CommandSet::ibm, test_kit::Disk{});
    EXPECT_EQ(run({"--kind", "ibm", "-", "-o", output}, stream), 0);
    EXPECT_TRUE(err.str().empty()) << err.str();
    // file_size throws when the file does not exist, so a missing output fails the test as well as
    // an empty one.
    EXPECT_TRUE(std::filesystem::file_size(output) > 0);
}

// 2 for a command line tagview cannot take, 1 for a run that fails, 0 when
// the labels are drawn; each problem one line, and no output left behind.
TEST_F(TagviewRun, ExitStatusTellsABadCommandLineFromAFailedRun)
{
    // The paths are kept as named strings because the table below holds only views of them; a view
    // of a temporary string would dangle.
    const auto good = (folder.path() / "good.prn").string();
    test_kit::write_bytes(good, test_kit::label_525(CommandSet::epson, test_kit::Disk{}));
    const auto empty = (folder.path() / "empty.prn").string();
    test_kit::write_bytes(empty, "");
    const auto missing = (folder.path() / "missing.prn").string();
    const auto output = (folder.path() / "x.pdf").string();
    // The command line is well formed and only the folder is missing, so this counts as a failed
    // run, not as bad use.
    const auto unwritable = (folder.path() / "no such folder" / "x.pdf").string();
    const struct {
        std::vector<std::string_view> args;
        int status;
    } cases[] = {
        {{"--colour", good, "-o", output}, viewer::tagview_bad_use},
        {{good, "-o"}, viewer::tagview_bad_use},
        {{"--stock", "tape", good, "-o", output}, viewer::tagview_bad_use},
        {{"--st", "3", good, "-o", output}, viewer::tagview_bad_use},
        {{good}, viewer::tagview_bad_use},
        {{missing, "-o", output}, viewer::tagview_failed},
        {{folder.path().c_str(), "-o", output}, viewer::tagview_failed},
        {{empty, "-o", output}, viewer::tagview_failed},
        {{good, "-o", unwritable}, viewer::tagview_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        err.str("");
        EXPECT_EQ(run(c.args), c.status);
        const std::string said = err.str();
        EXPECT_TRUE(said.starts_with("tagview: ")) << said;
        // The first newline must also be the last character, which means exactly one line. Empty
        // text would pass, as npos equals size() - 1 when the size is 0, but the check above fails
        // for it.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    // Has to come after the loop, which expects the output not to exist after each refused run.
    EXPECT_EQ(run({good, "-o", output}), 0);
    EXPECT_TRUE(std::filesystem::exists(output));
    // A stock that is neither built in nor a template names the built-in ones.
    err.str("");
    EXPECT_EQ(run({"--stock", "a5", "--stock-file", folder.path().c_str(), good, "-o", output}),
              viewer::tagview_bad_use);
    EXPECT_NE(err.str().find("letter-525"), std::string::npos) << err.str();
}

// The program itself, a queue included: CUPS_SERVER names a scheduler that
// is not there, so the queue is missing whether libcups is installed or not.
TEST_F(TagviewRun, TheProgramExitsWithTheStatusOfEachOutcome)
{
    const auto good = folder.path() / "good.prn";
    test_kit::write_bytes(good, test_kit::label_35(CommandSet::ibm, test_kit::Disk{}));
    test_kit::write_bytes(folder.path() / "noise.bin", std::string(4096, '\xf0'));
    const auto tagview = test_kit::built_program("tagview").string();
    // The statuses are plain numbers here, not tagview_bad_use and tagview_failed, so a change to
    // those constants shows up as a change in what the shell sees.
    const struct {
        std::string arguments;
        int status;
    } cases[] = {
        {"--vers", 0},
        {"good.prn -o out.pdf", 0},
        {"--bogus good.prn -o out.pdf", 2},
        {"good.prn", 2},
        {"missing.prn -o out.pdf", 1},
        {"noise.bin -o noise.pdf", 1},
        {"good.prn --print cups:NOSUCH", 1},
    };
    for (const auto& c : cases) {
        // The cd makes the relative names in the table resolve in the temporary folder, and the
        // outputs land there too. The program's own text is thrown away, so what comes back is
        // only the status echo prints, such as "2\n".
        const std::string command = "cd '" + folder.path().string() +
                                    "' && CUPS_SERVER=" + (folder.path() / "no-cupsd.sock").string() + " " + tagview +
                                    " " + c.arguments + " >/dev/null 2>&1; echo $?";
        EXPECT_EQ(test_kit::shell_output(command), std::to_string(c.status) + "\n") << c.arguments;
    }
    // Of the rows naming out.pdf, only the second should succeed, so the file must come from that
    // one.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "noise.pdf"));
}

// A file that is no printer stream of labels gets no picture, not a junk
// one: one line naming it, status 1, and nothing written.
TEST_F(TagviewRun, AFileWithoutLabelsIsRefused)
{
    // The fixed seed gives the same 65536 bytes on each run, since the standard defines mt19937's
    // sequence, so a failure can be repeated.
    std::mt19937 random(19);
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random() & 0xFF);
    }
    // FAT names are eight characters and three, padded with spaces and without the dot: "README
    // TXT" is README.TXT.
    const auto image = test_kit::FatImageBuilder(test_kit::floppy_format("1.44M"))
                           .add("README  TXT", 0x20, 900)
                           .add("LETTER  DOC", 0x20, 4000)
                           .build();
    const struct {
        const char* name;
        std::string bytes;
    } inputs[] = {
        {"empty.prn", ""},
        {"noise.bin", noise},
        {"disk.img", std::string(image.begin(), image.end())},
        {"notes.txt", "Plain text, sent to no label printer.\r\n"},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        const auto path = (folder.path() / input.name).string();
        test_kit::write_bytes(path, input.bytes);
        // The ending picks the format, and the refusal must be the same for each of the three.
        for (const char* ending : {".pdf", ".png", ".svg"}) {
            err.str("");
            const auto output = (folder.path() / (std::string("out") + ending)).string();
            EXPECT_EQ(run({path, "-o", output}), viewer::tagview_failed);
            EXPECT_EQ(err.str(), "tagview: no labels found in " + path + "\n");
        }
        err.str("");
        // The same bytes through "-" must be refused alike, with "standard input" in place of a
        // path.
        EXPECT_EQ(run({"-", "-o", (folder.path() / "out.pdf").string()}, input.bytes), viewer::tagview_failed);
        EXPECT_EQ(err.str(), "tagview: no labels found in standard input\n");
    }
    // Only the four inputs written above may be left. An output, or a temporary made beside one,
    // would raise the count. std::ssize is signed, as the distance is.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
              std::ssize(inputs))
        << "an output or a temporary was left";
}

// Without --kind an IBM stream is drawn as the Proprinter printed it: the
// label on its own strip, as tall as the labels it fills, on one page.
TEST_F(TagviewRun, TheDefaultKindDrawsEitherStreamOnItsStrip)
{
    // The number of labels is how many pitches of the strip the drawing must fill: 55 entries on
    // the 5.25-inch label fit one, 110 need two.
    const struct {
        const char* name;
        std::string stream;
        viewer::LabelSize size;
        int labels;
    } cases[] = {
        {"ibm-525", test_kit::label_525(CommandSet::ibm, test_kit::Disk{.entries = 55}),
         viewer::LabelSize::five_and_a_quarter, 1},
        {"ibm-525-two", test_kit::label_525(CommandSet::ibm, test_kit::Disk{.entries = 110}),
         viewer::LabelSize::five_and_a_quarter, 2},
        {"ibm-35", test_kit::label_35(CommandSet::ibm, test_kit::Disk{.entries = 90}),
         viewer::LabelSize::three_and_a_half, 1},
        {"epson-525", test_kit::label_525(CommandSet::epson, test_kit::Disk{.entries = 55}),
         viewer::LabelSize::five_and_a_quarter, 1},
        {"epson-35", test_kit::label_35(CommandSet::epson, test_kit::Disk{.entries = 90}),
         viewer::LabelSize::three_and_a_half, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = (folder.path() / (std::string(c.name) + ".prn")).string();
        test_kit::write_bytes(input, c.stream);
        const auto output = folder.path() / (std::string(c.name) + ".svg");
        ASSERT_EQ(run({input, "-o", output.string()}), 0) << err.str();
        // Pages count from 0, so 1 names the second page's file, which must not be there even when
        // two labels are filled.
        EXPECT_FALSE(std::filesystem::exists(viewer::page_file(output, 1))) << "a second page";
        const auto strip = viewer::strip_for(c.size);
        const auto [width, height] = svg_size(output);
        EXPECT_NEAR(width, strip.width() * 72, 0.5);
        // The strip is measured in inches and the SVG in points, 72 to the inch, hence the factor;
        // half a point is allowed for rounding. For ibm-525-two the height is 2 * pitch * 72.
        EXPECT_NEAR(height, c.labels * strip.pitch * 72, 0.5);
    }
}

TEST_F(TagviewRun, HelpGivesEveryOptionAndStockALineAndVersionOneLine)
{
    EXPECT_EQ(run({"--help"}), 0);
    const std::string help = out.str();
    // Counts the help's lines that begin with the text. Each call also checks the width of each
    // line, so the help is held to 79 characters as a side effect.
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
    for (const auto& stock : machine::built_in_stocks()) {
        // The space after the name keeps a stock whose name begins another's from being counted
        // twice.
        EXPECT_EQ(lines_starting("      " + std::string(stock.name) + " "), 1) << stock.name;
        EXPECT_NE(help.find(stock.description), std::string::npos) << stock.description;
    }
    for (const char* action : {"-h", "--help"}) {
        // Emptied so that only this run's text is compared with the help saved from the first run.
        out.str("");
        EXPECT_EQ(run({action}), 0);
        EXPECT_EQ(out.str(), help);
    }
    out.str("");
    EXPECT_EQ(run({"--version"}), 0);
    // TAGSCR_VERSION is joined to the strings beside it by the compiler, so it must be defined as
    // a string literal.
    EXPECT_EQ(out.str(), "tagview (Disk Tagscriber) " TAGSCR_VERSION "\n");
}

}  // namespace
