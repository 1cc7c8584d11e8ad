// The label programs' command line: what it takes, which printer options go
// together, and what --help says of it.
#include "programs/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host/printer/picture_printer_port.hpp"
#include "host/printer/printer_target_forms.hpp"

namespace {

using programs::Action;
using programs::CommandLine;
using programs::CommandLineError;

std::variant<CommandLine, CommandLineError> parse(std::vector<std::string_view> args)
{
    return programs::parse_command_line(args);
}

// Splits at line feeds. A line feed at the very end adds no empty line, while blank lines inside
// the text are kept as empty strings.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of `text` that hold `word` as a word of their own.
int lines_naming(const std::vector<std::string>& lines, const std::string& word)
{
    int count = 0;
    for (const auto& line : lines) {
        std::istringstream words(line);
        for (std::string each; words >> each;) {
            // The comma lets "-h," count as -h. Since whole words are compared, --stock is not
            // found in --stock-file.
            if (each == word || each == word + ",") {
                ++count;
                // Leaves the line at the first match, so a line that names the word twice still
                // counts once.
                break;
            }
        }
    }
    return count;
}

// For words that must parse. An error fails the test but returns a default CommandLine, so the
// caller can go on with its checks instead of ending in an exception from std::get.
CommandLine parsed(std::vector<std::string_view> args)
{
    const auto result = programs::parse_command_line(args);
    EXPECT_TRUE(std::holds_alternative<CommandLine>(result));
    return std::holds_alternative<CommandLine>(result) ? std::get<CommandLine>(result) : CommandLine{};
}

TEST(LabelCommandLine, WiresDrivesAndPrinterWithOrWithoutEquals)
{
    // The printer's value is one word with blanks in it and must arrive whole, bar included. Drive
    // B shows the form with the equals sign.
    const auto line = parsed({"--drive-a", "disk.img", "--drive-b=/dev/fd0", "--printer", "|lp -o raw"});
    EXPECT_EQ(line.action, Action::run);
    EXPECT_EQ(line.wiring.drive_a, std::vector<std::string>{"disk.img"});
    EXPECT_EQ(line.wiring.drive_b, std::vector<std::string>{"/dev/fd0"});
    EXPECT_EQ(line.wiring.printer, "|lp -o raw");

    // Without arguments no drive is wired and the printer is the file LPT1.PRN.
    const auto plain = parsed({});
    EXPECT_TRUE(plain.wiring.drive_a.empty());
    EXPECT_TRUE(plain.wiring.drive_b.empty());
    EXPECT_EQ(plain.wiring.printer, "LPT1.PRN");
}

// A pattern the shell spread over several words: the words after a drive's
// value that are no options are more images for that drive.
TEST(LabelCommandLine, DriveTakesTheImagesThatFollowItsValue)
{
    // Drive A's list ends at --printer, the first word with a dash. The images keep the order in
    // which they were given: d10 stays after d2 and is not sorted as text.
    const auto line = parsed(
        {"--drive-a", "box/d1.imd", "box/d2.imd", "box/d10.imd", "--printer", "x.prn", "--drive-b=b1.img", "b2.img"});
    EXPECT_EQ(line.wiring.drive_a, (std::vector<std::string>{"box/d1.imd", "box/d2.imd", "box/d10.imd"}));
    EXPECT_EQ(line.wiring.drive_b, (std::vector<std::string>{"b1.img", "b2.img"}));
    EXPECT_EQ(parsed({"--drive-a", "old.img", "more.img", "--drive-a", "new.img"}).wiring.drive_a,
              std::vector<std::string>{"new.img"})
        << "a drive given again is wired anew";
    // --printer takes a single value, so the word after it belongs to no option and is refused.
    EXPECT_TRUE(std::holds_alternative<programs::CommandLineError>(
        programs::parse_command_line(std::vector<std::string_view>{"--printer", "x.prn", "stray"})));
}

// The forms GNU programs take, as getopt_long reads them: each line of the
// table is the wiring it gives, or the start of its one-line error.
TEST(LabelCommandLine, TakesTheFormsOfGetoptLong)
{
    const auto wiring_of = [](std::vector<std::string_view> args) {
        const auto result = programs::parse_command_line(args);
        if (const auto* error = std::get_if<CommandLineError>(&result)) {
            return "! " + error->message;
        }
        const auto& line = std::get<CommandLine>(result);
        std::string text = line.action == Action::help ? "help" : line.action == Action::version ? "version" : "run";
        for (const auto& image : line.wiring.drive_a) {
            text += " a:" + image;
        }
        for (const auto& image : line.wiring.drive_b) {
            text += " b:" + image;
        }
        text += " printer:" + line.wiring.printer;
        text += line.wiring.keep ? " keep:" + *line.wiring.keep : "";
        return text;
    };
    const struct {
        std::vector<std::string_view> args;
        std::string gives;
    } cases[] = {
        {{"--vers"}, "version printer:LPT1.PRN"},
        {{"--he"}, "help printer:LPT1.PRN"},
        {{"--drive-a=one.img", "two.img", "--drive-b", "b.img"}, "run a:one.img a:two.img b:b.img printer:LPT1.PRN"},
        {{"--drive-a", "-dash.img", "x.img"}, "run a:-dash.img a:x.img printer:LPT1.PRN"},
        {{"--drive-b=b.img", "--drive-a=a.img"}, "run a:a.img b:b.img printer:LPT1.PRN"},
        {{"--pri=|lp", "--printer", "cups:Q", "--keep", "k.prn"}, "run printer:cups:Q keep:k.prn"},
        {{"--printer", "cups:Q", "--k", "k.prn"}, "! option '--k' is ambiguous: --keep, --keep-offset"},
        {{"--drive-a", "a.img", "--"}, "run a:a.img printer:LPT1.PRN"},
        {{"--", "--drive-a", "a.img"}, "! unexpected argument '--drive-a' (try --help)"},
        {{"--drive-a", "a.img", "--", "b.img"}, "! unexpected argument 'b.img' (try --help)"},
        {{"--", "foo"}, "! unexpected argument 'foo' (try --help)"},
        {{"--drive=a.img"}, "! option '--drive' is ambiguous: --drive-a, --drive-b"},
        {{"--st", "3"}, "! option '--st' is ambiguous: --stock, --start, --stock-file, --stock-force, --station"},
        {{"--drive-a"}, "! option '--drive-a' needs a value"},
        {{"--print"}, "! option '--printer' needs a value"},
        {{"--version=2"}, "! option '--version' takes no value"},
        {{"-v"}, "! unknown option '-v' (try --help)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wiring_of(c.args), c.gives) << testing::PrintToString(c.args);
    }
}

// Every option the parser takes, and the help line that must name it.
TEST(LabelCommandLine, HelpGivesEveryOptionItsOwnLine)
{
    // The options for sheets and for the kept file are given together with a cups: printer,
    // because with the default printer file they are refused and could not be tried alone.
    const struct {
        std::vector<std::string_view> args;
        Action action;
        std::string help_word;
    } options[] = {
        {{"--drive-a", "x.img"}, Action::run, "--drive-a"},
        {{"--drive-b", "x.img"}, Action::run, "--drive-b"},
        {{"--printer", "x.prn"}, Action::run, "--printer"},
        {{"--printer", "cups:Laser", "--stock", "letter-35"}, Action::run, "--stock"},
        {{"--printer", "cups:Laser", "--start", "4"}, Action::run, "--start"},
        {{"--printer", "cups:Laser", "--keep", "kept.prn"}, Action::run, "--keep"},
        {{"--catalog", "box.db"}, Action::run, "--catalog"},
        {{"--copies", "3"}, Action::run, "--copies"},
        {{"--help"}, Action::help, "--help"},
        {{"-h"}, Action::help, "-h"},
        {{"--version"}, Action::version, "--version"},
    };
    const auto help = lines_of(programs::usage_text("tagscr21"));
    for (const auto& option : options) {
        EXPECT_EQ(parsed(option.args).action, option.action) << option.help_word;
        // Exactly one line: none would mean an option that help leaves out, two that it is
        // explained twice.
        EXPECT_EQ(lines_naming(help, option.help_word), 1) << option.help_word;
    }
    EXPECT_EQ(help.front(), "Usage: tagscr21 [--drive-a PATH...] [--drive-b PATH...] [--printer TARGET]");
}

TEST(LabelCommandLine, HelpNamesEveryKindOfPrinterTargetOnItsOwnLine)
{
    const auto help = lines_of(programs::usage_text("tagscrsl"));
    for (const std::string target :
         {"FILE", "DEVICE", "'|COMMAND'", "cups:QUEUE", "cups-raw:QUEUE", "cups-pdf:QUEUE"}) {
        EXPECT_EQ(lines_naming(help, target), 1) << target;
    }
    // The picture target's line names each ending that the printer port draws.
    EXPECT_EQ(lines_naming(help, "NAME.pdf|.png|.svg"), 1);
    for (const std::string ending : {".pdf", ".png", ".svg"}) {
        EXPECT_TRUE(host::names_picture("labels" + ending)) << ending;
    }
    EXPECT_FALSE(host::names_picture("labels.prn"));
}

// The lines under --printer are the table of targets, row by row: its form,
// then its line, and nothing else.
TEST(LabelCommandLine, HelpListsExactlyThePrinterTargetsOfTheTable)
{
    const auto help = lines_of(programs::usage_text("tagscr21"));
    auto line =
        std::find_if(help.begin(), help.end(), [](const std::string& l) { return l.starts_with("  --printer "); });
    ASSERT_NE(line, help.end());
    std::vector<std::string> listed;
    for (++line; line != help.end() && line->starts_with("      "); ++line) {
        listed.push_back(*line);
    }
    const auto forms = host::printer_target_forms();
    ASSERT_EQ(listed.size(), forms.size());
    for (std::size_t i = 0; i < forms.size(); ++i) {
        std::istringstream words(listed[i]);
        std::string form;
        words >> form;
        std::string rest;
        std::getline(words >> std::ws, rest);
        EXPECT_EQ(form, forms[i].form) << listed[i];
        EXPECT_EQ(rest, forms[i].line) << listed[i];
    }
}

TEST(LabelCommandLine, HelpFitsAnEightyColumnTerminalWithTheKeysOnOneLine)
{
    const auto help = lines_of(programs::usage_text("tagscr21"));
    int key_lines = 0;
    for (const auto& line : help) {
        // At most 79 characters: a line of 80 would fill the last column, where some terminals
        // wrap.
        EXPECT_LT(line.size(), 80u) << line;
        if (line.starts_with("Keys: ")) {
            ++key_lines;
            // S has a blank after it because the bare letter would also be found in SPACE.
            for (const char* key : {"ENTER", "S ", "N/X/D", "E ", "SPACE"}) {
                EXPECT_NE(line.find(key), std::string::npos) << key;
            }
        }
    }
    EXPECT_EQ(key_lines, 1);
}

// Gives the message, or "(no error)" if the words were accepted, so that a row which expects a
// refusal fails with readable text.
std::string error_of(std::vector<std::string_view> args)
{
    const auto result = programs::parse_command_line(args);
    const auto* error = std::get_if<programs::CommandLineError>(&result);
    return error == nullptr ? "(no error)" : error->message;
}

TEST(LabelCommandLine, TakesTheCatalogueAndOneToNinetyNineCopies)
{
    const auto line = std::get<programs::CommandLine>(programs::parse_command_line(
        std::vector<std::string_view>{"--catalog", "box.db", "--copies=99", "--station", "desk 2"}));
    EXPECT_EQ(line.options.catalog, "box.db");
    EXPECT_EQ(line.options.station, "desk 2");
    EXPECT_EQ(line.options.copies, 99);
    // One copy is the default when --copies is not given.
    EXPECT_EQ(std::get<programs::CommandLine>(programs::parse_command_line({})).options.copies, 1);
    // 0 and 100 lie just outside the range, "2x" begins with a good number but does not end with
    // it, and an empty value does not fall back to the default of one.
    for (const std::string_view copies : {"0", "100", "2x", "", "-1"}) {
        EXPECT_EQ(error_of({"--copies", copies}),
                  "--copies wants a number from 1 to 99, not '" + std::string(copies) + "'");
    }
    // An empty name is refused and not taken as a run without a catalogue.
    EXPECT_EQ(error_of({"--catalog", ""}), "--catalog wants a file name or a server's connection");
}

// The error is printed on the user's terminal: a control byte in a mistyped
// argument must not reach it, nor break the message's one line.
TEST(LabelCommandLine, ErrorsShowControlBytesOfTheArgumentAsQuestionMarks)
{
    EXPECT_EQ(error_of({"--bo\x1b[2Jgus"}), "unknown option '--bo?[2Jgus' (try --help)");
    EXPECT_EQ(error_of({"--printer=a", "two\nlines\x7f"}), "unexpected argument 'two?lines?' (try --help)");
    EXPECT_EQ(error_of({"\x01", "--printer"}), "unexpected argument '?' (try --help)");
    EXPECT_EQ(error_of({"--printer", "cups:", "--offset", "1mm,\x1b"}).substr(0, 16), "--offset wants X");
    EXPECT_EQ(error_of({"--printer", "cups:", "--offset", "1mm,\x1b"}).find('\x1b'), std::string::npos);
    EXPECT_EQ(error_of({"--start=\x07"}), "--start wants a label place from 1 up, not '?'");
}

// The printer may be given more time, or less, than the 10 s it has unless
// told: a print server on a slow link, a test that does not want to wait.
TEST(LabelCommandLine, TimeoutIsThePrintersInSeconds)
{
    // std::get throws if the words are refused, which fails the test, so these values are shown to
    // be accepted as well. 1 and 3600 are the two ends of the range.
    const auto time_out_of = [](std::vector<std::string_view> args) {
        return std::get<CommandLine>(programs::parse_command_line(args)).wiring.printer_time_out;
    };
    EXPECT_EQ(time_out_of({}), std::chrono::seconds(10));
    EXPECT_EQ(time_out_of({"--timeout", "1"}), std::chrono::seconds(1));
    EXPECT_EQ(time_out_of({"--timeout=3600"}), std::chrono::seconds(3600));
}

TEST(LabelCommandLine, RefusesPrinterOptionsThatDoNotGoTogether)
{
    const struct {
        std::vector<std::string_view> args;
        const char* says;
    } cases[] = {
        {{"--stock", "a5"}, "--stock is for a cups: printer or a picture"},
        {{"--stock-file", "my.xml"}, "--stock-file goes with --stock"},
        {{"--printer", "x.pdf", "--stock-force"}, "--stock-force goes with --stock"},
        {{"--printer", "x.pdf", "--offset", "1mm,1mm"}, "--offset moves label sheets"},
        {{"--printer", "cups:Laser", "--offset", "1mm"}, "--offset wants X,Y"},
        {{"--printer", "cups:Laser", "--offset", "30mm,0"}, "within an inch"},
        {{"--printer", "cups:Laser", "--keep-offset"}, "--keep-offset keeps the --offset X,Y given with it"},
        {{"--stock", "letter-35"}, "--stock is for a cups: printer or a picture"},
        {{"--printer", "|lp", "--stock", "letter-35"}, "--stock is for"},
        {{"--printer", "labels.pdf", "--keep", "k.prn"}, "--keep is for a cups: printer"},
        {{"--printer", "cups:Laser", "--stock", "continuous"}, "prints on label sheets"},
        {{"--start", "3"}, "--start needs label sheets"},
        {{"--printer", "labels.pdf", "--start", "3"}, "--start needs label sheets"},
        {{"--printer", "cups-raw:Dots", "--start", "3"}, "--start needs label sheets"},
        {{"--printer", "cups:Laser", "--stock", "letter-35", "--start", "10"}, "beyond the 9 labels"},
        {{"--printer", "cups:Laser", "--start", "0"}, "from 1 up"},
        {{"--timeout", "0"}, "--timeout wants seconds from 1 to 3600, not '0'"},
        {{"--timeout", "3601"}, "--timeout wants seconds from 1 to 3600"},
        {{"--timeout", "1.5"}, "--timeout wants seconds"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(error_of(c.args).find(c.says), std::string::npos) << error_of(c.args);
    }
}

TEST(LabelCommandLine, TakesTheSheetOptions)
{
    // A cups: printer with nothing after the colon is accepted, and so is --keep beside --stock
    // and --start.
    const auto line = parsed({"--printer", "cups:", "--stock=a4-35", "--start", "8", "--keep", "kept.prn"});
    EXPECT_EQ(line.wiring.printer, "cups:");
    EXPECT_EQ(line.wiring.stock, "a4-35");
    EXPECT_EQ(line.wiring.start, 8);
    EXPECT_EQ(line.wiring.keep, "kept.prn");
    // Three combinations that pass where near neighbours are refused. Place 12 is allowed on
    // letter-525 although letter-35 ends at 9, so the limit follows the stock. A cups-raw: printer
    // may keep its stream but takes no --start, and a cups: printer takes --start even without
    // --stock. The first list names its type, because the compiler cannot deduce it from bare
    // braces.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"--printer", "sheets.png", "--stock", "letter-525", "--start", "12"},
          {"--printer", "cups-raw:Dots", "--keep", "kept.prn"},
          {"--printer", "cups:Laser", "--start", "9"}}) {
        // The second word of each list is its printer target, which tells the rows apart in a
        // failure.
        EXPECT_TRUE(std::holds_alternative<CommandLine>(parse(args))) << args[1];
    }
}

}  // namespace
