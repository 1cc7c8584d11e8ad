/*
 * Checks how label stocks are read from gLabels template files, looked up by name, matched to the
 * two diskette label sizes and drawn on. Tests of geometry and lookup call the viewer's functions
 * directly and compare in inches, while tests of the command call run_tagview, in a forked child
 * where the input could make it grow or wait. The drawing tests go the whole way round: a made-up
 * label stream becomes a PDF, pdftotext turns that into words with boxes, and the boxes are held
 * against the frames the template gives. Several tables repeat the contents of the shared template
 * file, so a change there has to be made here too.
 */
#include "viewer/sheets/label_templates.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/system/whole_write.hpp"
#include "machine/stock_fit.hpp"
#include "programs/viewing/tagview_run.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/memory_bound.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/drawing/stream_rendering.hpp"

namespace {

using machine::LabelSize;
using viewer::CommandSet;

// Built on the source folder given at compile time, so the tests find the file from any working
// directory. It lives as long as the program, which lets argument lists hold plain views of its
// c_str().
const std::filesystem::path test_templates =
    std::filesystem::path(TAGSCR_SOURCE_DIR) / "tests/data/label_templates.xml";

// A new value on each call, so a test that changes its sources cannot affect another.
viewer::StockSources test_sources()
{
    return {{test_templates}};
}

// Looks a stock up and fails the calling test, with the lookup's own explanation, when there is
// none. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value. After a miss the caller therefore goes on with a default LabelStock, and the
// failure reported here is the one to read first.
viewer::LabelStock found(std::string_view name, const viewer::StockSources& sources = test_sources())
{
    auto lookup = viewer::find_stock(name, sources);
    EXPECT_TRUE(lookup.stock.has_value()) << name << ": " << lookup.problem;
    return lookup.stock.value_or(viewer::LabelStock{});
}

// Sheets and frames are held in inches, so a table entry in millimetres is converted here: mm(76)
// is about 2.99.
constexpr double mm(double millimetres)
{
    return millimetres / 25.4;
}

// The geometry of each template, in inches, as the file gives it in
// inches, millimetres and points. A roll's page is one section of it: down
// to the last row and the top margin again, or a tape's label length.
TEST(LabelTemplates, ReadEachRectangularTemplatesSheet)
{
    const auto read = viewer::read_template_file(test_templates);
    ASSERT_FALSE(read.problem) << *read.problem;
    // The rows stand in the order of the templates in the file, as they are paired by index below.
    // The roll's height shows how a section adds up: 2 mm to the first row, 41 mm on to the
    // second, its 38 mm of height and the 2 mm again make 83 mm, with the last label's top at 2 +
    // 41 = 43 mm. A margin given as 9 points is 9 / 72 = 0.125 in.
    const struct {
        const char* name;
        double page_width, page_height, width, height, margin;
        int places;
        // The frame of the last place depends on the first label's position, the distance between
        // labels and the order of counting together, so a mistake in one of them shows here.
        machine::Frame last;
    } cases[] = {
        {"Testco D-35", 8.5, 11, 2.8, 2.8, 0.05, 6, {4.5, 7, 2.8, 2.8}},
        {"Testco D-525",
         210 / 25.4,
         297 / 25.4,
         102 / 25.4,
         38 / 25.4,
         9 / 72.0,
         10,
         {105 / 25.4, 220 / 25.4, 102 / 25.4, 38 / 25.4}},
        {"Testco D-525X",
         210 / 25.4,
         297 / 25.4,
         102 / 25.4,
         38 / 25.4,
         9 / 72.0,
         10,
         {105 / 25.4, 220 / 25.4, 102 / 25.4, 38 / 25.4}},
        {"Testco Tiny", 8.5, 11, 2, 1, 0, 30, {5.5, 9.5, 2, 1}},
        {"Testco Mixed", 8.5, 11, 2.75, 2.75, 0, 7, {4.5, 7, 2.75, 2.75}},
        {"Testco Roll", 3, 2.9, 2.8, 2.8, 0, 1, {0.1, 0.05, 2.8, 2.8}},
        {"Testco R-525", mm(104), mm(2 + 41 + 38 + 2), mm(102), mm(38), 0, 2, {mm(1), mm(43), mm(102), mm(38)}},
        {"Testco Tape", mm(80), mm(72), mm(76), mm(72), mm(2), 1, {mm(2), 0, mm(76), mm(72)}},
    };
    // Stops the test on a difference, since the loop reads read.stocks at the index of each row.
    ASSERT_EQ(read.stocks.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        const auto& stock = read.stocks[index];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stock.name, c.name);
        EXPECT_EQ(stock.source, test_templates.string());
        ASSERT_TRUE(stock.sheet.has_value());
        const auto& sheet = *stock.sheet;
        EXPECT_NEAR(sheet.page_width, c.page_width, 1e-9);
        EXPECT_NEAR(sheet.page_height, c.page_height, 1e-9);
        EXPECT_NEAR(sheet.label_width, c.width, 1e-9);
        EXPECT_NEAR(sheet.label_height, c.height, 1e-9);
        EXPECT_NEAR(sheet.markup_margin, c.margin, 1e-9);
        // Has to hold before the next step asks for a frame: places count from 0, so a sheet of 6
        // is asked for place 5, which a shorter sheet would not have.
        ASSERT_EQ(sheet.labels_per_sheet(), c.places);
        const auto last = sheet.label_frame(c.places - 1);
        EXPECT_NEAR(last.left, c.last.left, 1e-9);
        EXPECT_NEAR(last.top, c.last.top, 1e-9);
    }
    // The round label is no stock, but it is not dropped without trace either: its name is kept in
    // a list of its own, beside the stocks.
    ASSERT_EQ(read.other_shapes.size(), 1U);
    EXPECT_EQ(read.other_shapes[0].first, "Testco CD-1");
}

TEST(LabelTemplates, AreFoundByBrandAndPartInAnyCaseWithOrWithoutBlanksAndDashes)
{
    // Case, blanks, dashes and underscores make no difference, in the name asked for or in the one
    // on file, and the stock comes back under the file's own spelling.
    for (const char* name : {"Testco D-35", "testco-d-35", "TESTCO D35", "Testco_D-35", "testco d 35"}) {
        EXPECT_EQ(found(name).name, "Testco D-35") << name;
    }
    // The built-in stocks come first, by the same rule.
    EXPECT_EQ(found("Letter 35").name, "letter-35");
    // The match has to be at position 0: a template that takes over another's geometry opens its
    // description with the one it equals. The X in its name still counts, so the lookup does not
    // settle for plain D-525.
    EXPECT_EQ(found("testco d-525x").description.find("as Testco D-525"), 0U);
}

TEST(LabelTemplates, RefuseWhatIsNotARectangleOrNotThere)
{
    // Three kinds of miss: a template that exists but has another shape, a part that is not there,
    // and a brand without a part. The first is told its shape instead of being called unknown, and
    // the others lead the user to the stocks there are.
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"Testco CD-1", "Testco CD-1 is a cd label: only rectangular labels are drawn"},
        {"Testco D-99", "unknown stock 'Testco D-99': not one of continuous, letter-525"},
        {"Avery", "tagview --list-stocks"},
    };
    for (const auto& c : cases) {
        const auto lookup = viewer::find_stock(c.name, test_sources());
        EXPECT_FALSE(lookup.stock.has_value()) << c.name;
        // Looks for a part of the message, so the list of known stocks may grow after the words
        // given here.
        EXPECT_NE(lookup.problem.find(c.says), std::string::npos) << lookup.problem;
    }
    test_kit::TempFolder folder;
    const auto not_templates = folder.path() / "notes.xml";
    test_kit::write_bytes(not_templates.string(), "<notes/>");
    // Well-formed XML with another root is a problem of the whole file. A single bad template is
    // not: the tests below expect no problem there and find the template missing from the stocks.
    EXPECT_TRUE(viewer::read_template_file(not_templates).problem.has_value());
    // A folder serves as a source just as a file does. This one holds nothing but the notes, so
    // the name that the shared file would answer is not found.
    EXPECT_FALSE(viewer::find_stock("Testco D-35", {{folder.path()}}).stock.has_value());
}

// Hand-edited rolls: a tape is as long as its default length, else its
// longest, else its shortest, across the middle of the roll unless a Layout
// places it; a roll without a width, a label without a size or a length, a
// negative size, a label off the roll's edges, a tape on a page that is no
// roll or more labels than a count of places holds is skipped.
TEST(LabelTemplates, RollsTakeTheirLengthOrAreSkippedWhenNotSound)
{
    constexpr const char* roll = R"(size="roll" width="62mm")";
    // Tapes without a Layout are centred: 29 mm on a 62 mm roll leaves (62 - 29) / 2 = 16.5 mm at
    // the left. The die-cut roll has its third row at 1 + 2 * 31 = 63 mm, and 29 mm of label and 1
    // mm of margin more make the 93 mm page. The same label moved to x0 = 5 mm would end at 63 mm,
    // past the roll's edge. The last row asks for 65536 x 65536 labels, which is 2^32 and would
    // wrap to 0 in a 32-bit count.
    const struct {
        const char* page;          // the template's attributes
        const char* label;         // its label node
        double page_height, left;  // mm; a page height of 0: skipped
    } cases[] = {
        {roll, R"(<Label-continuous id="0" width="29mm" min_height="20mm" max_height="200mm" default_height="90mm"/>)",
         90, 16.5},
        {roll, R"(<Label-continuous id="0" width="29mm" min_height="20mm" max_height="200mm"/>)", 200, 16.5},
        {roll, R"(<Label-continuous id="0" width="29mm" min_height="20mm"/>)", 20, 16.5},
        {roll, R"(<Label-continuous id="0" width="29mm" default_height="90mm"><Layout nx="1" ny="1" x0="3mm" y0="0"
          dx="0" dy="0"/></Label-continuous>)",
         90, 3},
        {R"(size="roll" width="62mm" height="nothing")", R"(<Label-continuous id="0" width="62mm" max_height="1in"/>)",
         25.4, 0},
        {roll, R"(<Label-continuous id="0" width="29mm"/>)", 0, 0},
        {roll, R"(<Label-continuous id="0" default_height="90mm"/>)", 0, 0},
        {roll, R"(<Label-continuous id="0" width="29mm" default_height="-90mm"/>)", 0, 0},
        {roll, R"(<Label-continuous id="0" width="29mm" default_height="90mm" min_height="-1mm"/>)", 0, 0},
        {roll, R"(<Label-continuous id="0" width="29mm" default_height="long"/>)", 0, 0},
        {roll, R"(<Label-continuous id="0" width="70mm" default_height="90mm"/>)", 0, 0},
        {R"(size="roll")", R"(<Label-continuous id="0" width="29mm" default_height="90mm"/>)", 0, 0},
        {R"(size="Other" width="62mm" height="100mm")",
         R"(<Label-continuous id="0" width="29mm" default_height="90mm"/>)", 0, 0},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="29mm"><Layout nx="1" ny="3" x0="2mm" y0="1mm" dx="0"
          dy="31mm"/></Label-rectangle>)",
         1 + 62 + 29 + 1, 2},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="-29mm"><Layout nx="1" ny="3" x0="2mm" y0="1mm" dx="0"
          dy="31mm"/></Label-rectangle>)",
         0, 0},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="29mm"><Layout nx="1" ny="3" x0="2mm" y0="-1mm" dx="0"
          dy="31mm"/></Label-rectangle>)",
         0, 0},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="29mm"><Layout nx="1" ny="3" x0="5mm" y0="1mm" dx="0"
          dy="31mm"/></Label-rectangle>)",
         0, 0},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="29mm"/>)", 0, 0},
        {roll, R"(<Label-rectangle id="0" width="58mm" height="29mm"><Layout nx="65536" ny="65536" x0="2mm" y0="1mm"
          dx="0" dy="31mm"/></Label-rectangle>)",
         0, 0},
    };
    test_kit::TempFolder folder;
    const auto file = folder.path() / "rolls.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test_kit::write_bytes(file.string(), std::string("<Glabels-templates><Template brand=\"Hand\" part=\"Made\" ") +
                                                 c.page + ">" + c.label + "</Template></Glabels-templates>");
        const auto read = viewer::read_template_file(file);
        // Holds for the skipped rows too: a template that is not sound leaves the file itself
        // readable.
        ASSERT_FALSE(read.problem);
        // Zero is the table's mark for a skipped template and no measured height, so comparing it
        // exactly is sound. There is no sheet to look at after it.
        if (c.page_height == 0) {
            EXPECT_TRUE(read.stocks.empty());
            continue;
        }
        ASSERT_EQ(read.stocks.size(), 1U);
        // value() throws when the stock has no sheet, which gtest reports as a failure of this
        // test, where a plain dereference would be undefined.
        const auto& sheet = read.stocks[0].sheet.value();
        EXPECT_TRUE(sheet.roll);
        EXPECT_NEAR(sheet.page_width, mm(62), 1e-9);
        EXPECT_NEAR(sheet.page_height, mm(c.page_height), 1e-9);
        EXPECT_NEAR(sheet.label_frame(0).left, mm(c.left), 1e-9);
    }
}

TEST(LabelTemplates, FitTheLabelTheyHold)
{
    // The two sizes are asked about separately because the answers are independent: a continuous
    // roll holds both, the 2 x 1 in label holds neither, and the others hold one of them.
    const struct {
        const char* name;
        bool holds_525;
        bool holds_35;
    } cases[] = {
        {"Testco D-35", false, true},  {"Testco D-525", true, false}, {"Testco Tiny", false, false},
        {"Testco Roll", false, true},  {"letter-525", true, false},   {"a4-525", true, false},
        {"letter-35", false, true},    {"a4-35", false, true},        {"continuous", true, true},
        {"Testco R-525", true, false}, {"Testco Tape", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = found(c.name);
        // fit_problem returns the reason a label does not fit, or nothing when it does, hence the
        // negation.
        EXPECT_EQ(!machine::fit_problem(stock, LabelSize::five_and_a_quarter), c.holds_525);
        EXPECT_EQ(!machine::fit_problem(stock, LabelSize::three_and_a_half), c.holds_35);
    }
    // The margin is added once to each side's length: 2.62 + 0.03 = 2.65 and 2.47 + 0.03 = 2.5,
    // printed without its trailing zero. The text is compared whole, so it also fixes which margin
    // is named.
    EXPECT_EQ(machine::fit_problem(found("Testco Tiny"), LabelSize::three_and_a_half),
              "Testco Tiny has labels of 2 x 1 in; a 3.5-inch label prints 2.62 x 2.47 in, with the least margin of "
              "0.03 in it needs 2.65 x 2.5 in");
    // Too small one way is enough: 2.75 in is ample for the height of 1.35 in but short of the
    // 3.89 in the label needs across.
    EXPECT_EQ(machine::fit_problem(found("letter-35"), LabelSize::five_and_a_quarter),
              "letter-35 has labels of 2.75 x 2.75 in; a 5.25-inch label prints 3.79 x 1.25 in, with the printer's "
              "margin of 0.1 in it needs 3.89 x 1.35 in");
}

// tagview run in a child process of its own, with a bound on its memory
// (none under AddressSanitizer, which maps far more than any bound) and on
// its time, so that a run that would grow or wait without end fails the
// test instead of hurting the machine.
struct ChildRun {
    bool exited = false;  // false: killed, by the bound on its memory or time
    // Stays -1 unless the child ended by itself, so it cannot be mistaken for an exit status,
    // which is 0 to 255.
    int status = -1;
    // What the run wrote to its error stream. The child sends it after run_tagview has returned,
    // so it is empty when the child was killed before that.
    std::string err;
};

// Forks after making the pipe, so both sides share it. The child runs the command on streams in
// memory, sends its messages through the pipe and leaves with the command's status; the parent
// reads to the end of the pipe and then collects the child. Reading has to come before waiting: a
// child with more to say than a pipe holds would block in its write while the parent blocked in
// waitpid.
ChildRun tagview_in_child(const std::vector<std::string>& words)
{
    int pipe_ends[2];
    // The default ChildRun has exited false, so a caller that asserts on it stops there as well.
    if (::pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        // Set after the fork, so the bounds hold for the child and leave the test process as it
        // was. 1 << 30 bytes is 1 GiB. The alarm's signal ends the process by default after 30
        // seconds, which the parent sees as a child that did not exit.
        test_kit::bound_address_space(std::size_t{1} << 30);  // the whole process, its code included
        ::alarm(30);
        // Views of the caller's strings, of which the child has its own copy from the fork.
        const std::vector<std::string_view> args(words.begin(), words.end());
        std::istringstream input;
        std::ostringstream out;
        std::ostringstream err;
        const int status = viewer::run_tagview(args, input, out, err);
        const std::string said = err.str();
        // The pipe is the way back for the text, since the parent does not see the child's memory.
        // A failed write is ignored, as the child has nowhere to report it. After it the child
        // leaves through _exit, which runs no exit handlers and flushes no copied stdio buffers,
        // so nothing of the forked test program is done twice.
        static_cast<void>(
            host::write_whole(pipe_ends[1], {reinterpret_cast<const std::uint8_t*>(said.data()), said.size()}));
        ::_exit(status);
    }
    ::close(pipe_ends[1]);
    // The parent has closed its own writing end by now. While it stayed open, read would not
    // report the end of the pipe, even with the child gone.
    ChildRun run;
    std::array<char, 4096> buffer{};
    // A read of 0 bytes is the end of the pipe, reached once the child has closed its end by
    // exiting or being killed. The text may come in several pieces, so they are appended.
    for (ssize_t got = 0; (got = ::read(pipe_ends[0], buffer.data(), buffer.size())) != 0;) {
        // A signal that arrives during the read is no error of the pipe, so the read is tried
        // again. Other errors end the loop with what has come so far.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        run.err.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    // Waiting also clears the finished child from the process table.
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    // False when a signal ended the child, as the alarm does. The exit status has a meaning only
    // when this is true, hence the -1 in the other case.
    run.exited = WIFEXITED(wait_status);
    run.status = run.exited ? WEXITSTATUS(wait_status) : -1;
    return run;
}

std::string hand_made(const std::string& page, const std::string& label)
{
    return "<Glabels-templates>\n<Template brand=\"Hand\" part=\"Made\" " + page + ">\n" + label +
           "\n</Template>\n</Glabels-templates>\n";
}

// A page size known by name, so the template needs no width or height for its page.
constexpr const char* letter = R"(size="US-Letter")";

// The sizes are attributes as text and the layouts are child nodes. Both go in unchecked, so a
// test can pass values that are no numbers, or no layout at all.
std::string rectangle(const std::string& sizes, const std::string& layouts)
{
    return "<Label-rectangle id=\"0\" " + sizes + ">" + layouts + "</Label-rectangle>";
}

// The defaults are sound for a 2.8 in label on a letter page: the last column starts at 0.5 + 3 =
// 3.5 in and ends at 6.3, the last row starts at 0.5 + 2 * 3 = 6.5 in and ends at 9.3. A test
// changes one argument and knows that it alone is at fault.
std::string layout(const char* nx = "2", const char* ny = "3", const char* dx = "3in", const char* dy = "3in")
{
    return std::string("<Layout nx=\"") + nx + "\" ny=\"" + ny + "\" x0=\"0.5in\" y0=\"0.5in\" dx=\"" + dx +
           "\" dy=\"" + dy + "\"/>";
}

// Repeats one layout with distances of 0, so all labels lie on the same spot and none runs off the
// page. That leaves the count as the one thing to refuse.
std::string layouts(int count, const char* nx, const char* ny)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += layout(nx, ny, "0", "0");
    }
    return text;
}

// Every length a template gives is finite, above zero where it must be and
// within 10 m, and a sheet holds at most 10000 labels: a template past any
// of these is skipped, with its file, its line and why, and lists as no
// stock; the one after it in the file still does.
TEST(LabelTemplates, LengthsAndCountsPastTheirBoundsAreSkippedWithFileAndLine)
{
    constexpr const char* sizes = R"(width="2.8in" height="2.8in")";
    // Most rows break a single bound. 1e308 still fits a double, but as inches it does not once
    // turned into millimetres. 2200 layouts of 1000 x 1000 are 2.2 billion labels, more than a
    // 32-bit int holds, so the total must not be trusted to a plain int sum. The roll's section is
    // 1 + 999 * 31 + 29 + 1 = 31000 mm, or 31 m, though each length in it is small.
    const struct {
        std::string page;
        std::string label;
        const char* says;
    } cases[] = {
        {R"(size="Other" width="inf" height="11in")", rectangle(sizes, layout()),
         R"(width="inf" is not a length within 10 m)"},
        {R"(size="Other" width="1e308in" height="11in")", rectangle(sizes, layout()),
         R"(width="1e308in" is not a length within 10 m)"},
        {R"(size="Other" width="nan" height="11in")", rectangle(sizes, layout()),
         R"(width="nan" is not a length within 10 m)"},
        {R"(size="Other" width="8.5in" height="-inf")", rectangle(sizes, layout()),
         R"(height="-inf" is not a length within 10 m)"},
        {R"(size="Other" width="8.5in" height="10001mm")", rectangle(sizes, layout()),
         R"(height="10001mm" is not a length within 10 m)"},
        {R"(size="Other" width="8.5in" height="0")", rectangle(sizes, layout()), "the page's height is not above zero"},
        {letter, rectangle(R"(width="NAN" height="2.8in")", layout()), R"(width="NAN" is not a length within 10 m)"},
        {letter, rectangle(R"(width="2.8in" height="2.8in" round="infinity")", layout()),
         R"(round="infinity" is not a length within 10 m)"},
        {letter, rectangle(R"(width="2.8in" height="2.8in" round="-1mm")", layout()), "round is below zero"},
        {letter, rectangle(sizes, layout("2", "3", "1e300")), R"(dx="1e300" is not a length within 10 m)"},
        {letter, rectangle(sizes, layout("2", "3", "3in", "-1e309")), R"(dy="-1e309" is not a length within 10 m)"},
        {letter, rectangle(sizes, layout("2", "1001")), R"(ny="1001" is not a count of 1 to 1000)"},
        {letter, rectangle(sizes, layouts(11, "1000", "1000")), "more than 10000 labels a sheet"},
        {letter, rectangle(sizes, layouts(2200, "1000", "1000")), "more than 10000 labels a sheet"},
        {R"(size="roll" width="62mm")", R"(<Label-continuous id="0" width="29mm" default_height="10.5m"/>)",
         R"(default_height="10.5m" is not a length within 10 m)"},
        {R"(size="roll" width="62mm")",
         rectangle(R"(width="58mm" height="29mm")", R"(<Layout nx="1" ny="1000" x0="2mm" y0="1mm" dx="0" dy="31mm"/>)"),
         "a section of the roll is longer than 10 m"},
        {R"(size="roll" width="62mm")", rectangle(R"(width="58mm" height="29mm")", ""), "no Layout places its labels"},
    };
    test_kit::TempFolder folder;
    const auto file = folder.path() / "hand.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // The template on line 2, a sound one after it.
        std::string text = hand_made(c.page, c.label);
        // Placed before the closing tag, so the sound template follows the bad one and shows that
        // reading goes on after a skip.
        text.insert(text.rfind("</Glabels-templates>"), "<Template brand=\"Hand\" part=\"Sound\" size=\"US-Letter\">" +
                                                            rectangle(sizes, layout()) + "</Template>\n");
        test_kit::write_bytes(file.string(), text);
        std::istringstream none;
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<std::string_view> args{"--list-stocks", "--stock-file", file.c_str()};
        // A skipped template is reported but does not fail the command.
        ASSERT_EQ(viewer::run_tagview(args, none, out, err), 0);
        // The line break before the name and the blank after it make this match a listed line that
        // starts with the whole name.
        EXPECT_EQ(out.str().find("\nHand Made "), std::string::npos) << out.str().substr(out.str().find("Hand"));
        EXPECT_NE(out.str().find("\nHand Sound "), std::string::npos);
        const std::string line = "tagview: " + file.string() + ":2: Hand Made skipped: " + c.says + "\n";
        EXPECT_NE(err.str().find(line), std::string::npos) << err.str();
        const auto lookup = viewer::find_stock("Hand Made", {{file}});
        EXPECT_FALSE(lookup.stock.has_value());
        // The lookup gives the same sentence without the command's dressing: substr drops the 9
        // characters of "tagview: " at the front and the line break at the end, 10 in all.
        EXPECT_EQ(lookup.problem, line.substr(9, line.size() - 10));
    }
}

// The calibration sheet of a page as wide as a template may give draws its
// rulers within a modest memory, as a PDF; one past it is refused before
// anything is drawn, where it once drew rulers without end, and a page of
// more pixels than a PNG is drawn with is refused before its picture is
// made.
TEST(LabelTemplates, TheCalibrationSheetOfAnyTemplateStaysWithinItsMemory)
{
    test_kit::TempFolder folder;
    // 10000 mm is exactly the bound and still drawn. 4000 mm is 157.48 in, which at 200 dots an
    // inch is about 31496 dots a side, or some 992 million pixels. The same page as SVG has no
    // pixels to hold and succeeds. The statuses differ too: a skipped template leaves the stock
    // unknown, which is bad use, while the PNG fails on a stock that was found.
    const struct {
        const char* width;
        const char* height;
        const char* output;
        int status;
        std::string says;
    } cases[] = {
        {"inf", "11in", "cal.pdf", viewer::tagview_bad_use, ":2: Hand Made skipped: width=\"inf\""},
        {"1e308in", "11in", "cal.pdf", viewer::tagview_bad_use, ":2: Hand Made skipped: width=\"1e308in\""},
        {"nan", "11in", "cal.pdf", viewer::tagview_bad_use, ":2: Hand Made skipped: width=\"nan\""},
        {"10000mm", "11in", "cal.pdf", 0, ""},
        {"4000mm", "4000mm", "cal.svg", 0, ""},
        {"4000mm", "4000mm", "cal.png", viewer::tagview_failed,
         "tagview: a page of 157.48 x 157.48 in is too large for a PNG at 200 dots an inch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.output);
        const auto file = folder.path() / "wide.xml";
        test_kit::write_bytes(file.string(), hand_made(std::string("size=\"Other\" width=\"") + c.width +
                                                           "\" height=\"" + c.height + "\"",
                                                       rectangle(R"(width="2.8in" height="2.8in")", layout())));
        const auto output = folder.path() / c.output;
        const auto run = tagview_in_child(
            {"--calibration", "--stock-file", file.string(), "--stock", "Hand Made", "-o", output.string()});
        // Checked first, since the status and the messages of a killed child say nothing about the
        // command.
        ASSERT_TRUE(run.exited) << "killed: past its memory or its time";
        EXPECT_EQ(run.status, c.status) << run.err;
        // Ties the file to the status in both directions: success has to leave one and a refusal
        // must not.
        EXPECT_EQ(std::filesystem::exists(output), c.status == 0);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Several rows write to the same name, so a file left behind would spoil the next row's
        // check. Removing one that is not there is no error.
        std::filesystem::remove(output);
    }
}

// A FIFO or anything else that is no regular file where a template file,
// the paper sizes or --stock-file should be is skipped with why, never
// waited on, and so is a file larger than a template file may be; the
// templates of the other files are still listed and found.
TEST(LabelTemplates, OnlyRegularFilesOfABoundedSizeAreRead)
{
    test_kit::TempFolder folder;
    const auto templates = folder.path() / "templates";
    std::filesystem::create_directory(templates);
    test_kit::write_bytes((templates / "b-sound.xml").string(),
                          hand_made(letter, rectangle(R"(width="2.8in" height="2.8in")", layout())));
    // The same sound template under another part, so that its name can be asked for below and its
    // size is the one thing against it.
    std::string big = hand_made(letter, rectangle(R"(width="2.8in" height="2.8in")", layout()));
    big.replace(big.find("Made"), 4, "Big");
    // The padding is a comment, which keeps the file readable as XML. Its blanks alone reach the
    // limit, and the template and the comment marks take it past.
    big += "<!--" + std::string(viewer::longest_template_file, ' ') + "-->\n";
    test_kit::write_bytes((templates / "c-big.xml").string(), big);
    for (const auto* fifo : {"a-fifo.xml", "paper-sizes.xml"}) {
        // Opening a FIFO to read waits until someone opens it to write, and nobody does here. A
        // run that opened one would hang until its alarm ended it.
        ASSERT_EQ(::mkfifo((templates / fifo).c_str(), 0600), 0);
    }
    const auto lone_fifo = folder.path() / "lone.xml";
    ASSERT_EQ(::mkfifo(lone_fifo.c_str(), 0600), 0);

    // Run in a child because a mistake here shows as waiting without end, which would hold up the
    // whole test program.
    const auto listed = tagview_in_child({"--list-stocks", "--stock-file", templates.string()});
    ASSERT_TRUE(listed.exited) << "killed: it waited on a FIFO";
    EXPECT_EQ(listed.status, 0);
    for (const auto& says : {(templates / "a-fifo.xml").string() + " skipped: not a regular file",
                             (templates / "paper-sizes.xml").string() + " skipped: not a regular file",
                             (templates / "c-big.xml").string() + " skipped: larger than 4 MiB"}) {
        EXPECT_NE(listed.err.find("tagview: " + says + "\n"), std::string::npos) << says << "\n" << listed.err;
    }
    // The sound template is found among its skipped neighbours. A name that stood in a skipped
    // file is answered with the reason that file was skipped, and so is a lookup whose one source
    // is a FIFO.
    const struct {
        std::filesystem::path stock_file;
        const char* stock;
        int status;
        const char* says;
    } cases[] = {
        {templates, "Hand Made", 0, ""},
        {templates, "Hand Big", viewer::tagview_bad_use, "c-big.xml skipped: larger than 4 MiB"},
        {lone_fifo, "Hand Made", viewer::tagview_bad_use, "lone.xml skipped: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock_file.string() + " " + c.stock);
        const auto pdf = folder.path() / "cal.pdf";
        const auto run = tagview_in_child(
            {"--calibration", "--stock-file", c.stock_file.string(), "--stock", c.stock, "-o", pdf.string()});
        ASSERT_TRUE(run.exited) << "killed: it waited on a FIFO";
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The rows share the output's name, so each starts without the file of the one before.
        std::filesystem::remove(pdf);
    }
}

// Where glabels-data is installed: a few real templates by name.
TEST(LabelTemplates, TheSystemsTemplatesAreFoundByName)
{
    // Depends on what is installed on the machine, so a missing folder skips the test instead of
    // failing it.
    if (!std::filesystem::is_directory(viewer::system_template_folder)) {
        GTEST_SKIP() << "no gLabels templates (glabels-data) installed";
    }
    const viewer::StockSources system{{std::filesystem::path(viewer::system_template_folder)}};
    const auto avery = found("avery-5196", system);
    const auto& built_in = *machine::find_built_in_stock("letter-35")->sheet;
    ASSERT_TRUE(avery.sheet.has_value());
    EXPECT_EQ(avery.sheet->labels_per_sheet(), built_in.labels_per_sheet());
    // Compares place by place and so checks the order of the places along with their positions:
    // the built-in stock and the installed template have to number their labels alike.
    for (int place = 0; place < built_in.labels_per_sheet(); ++place) {
        const auto a = avery.sheet->label_frame(place);
        const auto b = built_in.label_frame(place);
        EXPECT_NEAR(a.left, b.left, 1e-6);
        EXPECT_NEAR(a.top, b.top, 1e-6);
        EXPECT_NEAR(a.width, b.width, 1e-6);
    }
    EXPECT_EQ(found("Avery 8196", system).sheet->labels_per_sheet(), 9);  // an equivalent of 5196
    const auto zweckform = found("Zweckform 3490", system);
    EXPECT_EQ(zweckform.sheet->labels_per_sheet(), 24);
    // Back from inches to millimetres, so that the expected values are the round ones of the label
    // sheet.
    EXPECT_NEAR(zweckform.sheet->label_width * 25.4, 70, 0.01);
    EXPECT_NEAR(zweckform.sheet->page_width * 25.4, 210, 0.01);
    // Refused for its shape, which shows that the template was found and not merely unknown.
    EXPECT_NE(viewer::find_stock("Avery L7676", system).problem.find("only rectangular"), std::string::npos);
}

// pdftotext -bbox's words, in points from the page's top left corner.
struct Word {
    // Counts from 0, so that page * places + place numbers the places on through all sheets.
    int page = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

// Walks through the pages and the words in the order they stand in the text. A page tag moves the
// page number on, and a word takes the number reached so far. The text between the tags is kept as
// it stands, with XML escapes left in it.
std::vector<Word> words_of(const std::string& pages)
{
    std::vector<Word> words;
    // The raw string has a delimiter of its own because the pattern contains a closing bracket
    // followed by a quote, which would end a plain one. The numbers may carry a minus sign, for
    // words that lie past the page's left or top edge.
    const std::regex page_or_word(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    // Starts before the first page, whose tag brings it to 0.
    int page = -1;
    for (std::sregex_iterator it(pages.begin(), pages.end(), page_or_word), end; it != end; ++it) {
        if ((*it)[0].str() == "<page ") {
            ++page;
            continue;
        }
        words.push_back(
            {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    }
    return words;
}

// pdftotext -bbox's pages: width and height in points.
std::vector<std::pair<double, double>> page_sizes(const std::string& pages)
{
    // One entry for each page tag in order, so the size of the list is also the number of pages.
    std::vector<std::pair<double, double>> sizes;
    const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    for (std::sregex_iterator it(pages.begin(), pages.end(), page), end; it != end; ++it) {
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    return sizes;
}

// Draws label streams on the shared templates through the command and reads the result back. gtest
// makes a new object for each test, so the folder and the count of runs start afresh.
class TemplateSheets : public ::testing::Test {
protected:
    // Puts the caller's options between the template file and the input and output, feeds the
    // stream in as standard input and returns the words of the PDF. The raw text stays in pages,
    // for a caller that wants the page sizes of the same drawing; the next call replaces it.
    std::vector<Word> drawn(const std::string& stream, std::vector<std::string_view> options)
    {
        // A new number for each drawing, so a failed run cannot be taken for a good one by reading
        // an earlier PDF.
        const auto pdf = (folder.path() / ("sheet" + std::to_string(++runs) + ".pdf")).string();
        std::vector<std::string_view> args{"--stock-file", test_templates.c_str()};
        args.insert(args.end(), options.begin(), options.end());
        // The lone dash makes the command read its input stream. The views of pdf stay valid
        // because the string lives to the end of this method.
        args.insert(args.end(), {"-", "-o", pdf});
        std::istringstream input(stream);
        std::ostringstream out;
        // Cleared so that a failure shows the messages of this run alone.
        err.str("");
        EXPECT_EQ(viewer::run_tagview(args, input, out, err), 0) << err.str();
        pages = test_kit::pages_as_text(pdf);
        return words_of(pages);
    }

    std::string pages;  // the last drawing's, as pdftotext gives them

    test_kit::TempFolder folder;
    std::ostringstream err;
    int runs = 0;
};

// One stream of several labels, titled DISK1, DISK2 and on. The test of places counts the words
// that start with DISK, so another printed text with that start would upset it.
std::string disks(int count, bool small)
{
    std::string stream;
    for (int i = 1; i <= count; ++i) {
        const test_kit::Disk disk{.name = "DISK" + std::to_string(i), .entries = small ? 90 : 55};
        stream += small ? test_kit::label_35(CommandSet::ibm, disk) : test_kit::label_525(CommandSet::ibm, disk);
    }
    return stream;
}

// Every label's print lies inside its rectangle of the template, on every
// place of the sheet and on the next sheet, for both label sizes; a roll's
// pages are each one section of it.
TEST_F(TemplateSheets, EachLabelIsDrawnInsideItsRectangleOnEveryPlace)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "pdftotext not installed";
    }
    for (const auto* name : {"Testco D-35", "Testco D-525", "Testco Mixed", "Testco R-525", "Testco Tape"}) {
        SCOPED_TRACE(name);
        const auto stock = found(name);
        const auto& sheet = *stock.sheet;
        const int places = sheet.labels_per_sheet();
        // The stock itself says which label it is for, and the stream is made to match.
        const bool small = stock.size == LabelSize::three_and_a_half;
        // One label more than the sheet holds, to see the next sheet begun: 7 labels for 6 places
        // give a full page and one label on a second.
        const auto words = drawn(disks(places + 1, small), {"--stock", name});
        ASSERT_FALSE(words.empty());
        const auto sizes = page_sizes(pages);
        ASSERT_EQ(sizes.size(), 2U);
        // The template's inches times 72 are the PDF's points: a page 8.5 in wide is 612 points.
        for (const auto& [width, height] : sizes) {
            EXPECT_NEAR(width, sheet.page_width * 72, 0.01);
            EXPECT_NEAR(height, sheet.page_height * 72, 0.01);
        }
        std::vector<int> titles;
        for (const auto& word : words) {
            bool inside = false;
            // Stops at the first frame that holds the word whole. A word that lies across two
            // labels is inside neither and fails below.
            for (int place = 0; place < places && !inside; ++place) {
                const auto frame = sheet.label_frame(place);
                const double slack = 0.5;  // points: the glyphs' boxes as pdftotext rounds them
                inside = word.left >= frame.left * 72 - slack && word.top >= frame.top * 72 - slack &&
                         word.right <= (frame.left + frame.width) * 72 + slack &&
                         word.bottom <= (frame.top + frame.height) * 72 + slack;
                // Numbers the places through both pages: with 6 places, a title in the first place
                // of the second page is 1 * 6 + 0 = 6.
                if (inside && word.text.starts_with("DISK")) {
                    titles.push_back(word.page * places + place);
                }
            }
            EXPECT_TRUE(inside) << word.text << " at " << word.left << "," << word.top << " on page " << word.page;
        }
        // The numbers 0 to places, the last of them being the first place of the second sheet.
        std::vector<int> every_place(static_cast<std::size_t>(places + 1));
        for (int place = 0; place <= places; ++place) {
            every_place[static_cast<std::size_t>(place)] = place;
        }
        std::sort(titles.begin(), titles.end());  // pdftotext gives them in reading order
        // Compared as whole lists, this catches a place left empty as well as one that was printed
        // on twice.
        EXPECT_EQ(titles, every_place);
    }
}

TEST_F(TemplateSheets, OffsetMovesEveryWordByExactlyTheOffset)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "pdftotext not installed";
    }
    const auto stream = disks(3, true);
    const auto plain = drawn(stream, {"--stock", "Testco D-35"});
    // 1.5 mm is 1.5 / 25.4 * 72, about 4.25 points to the right, and -0.8 mm is about 2.27 points
    // up. In the second row both numbers are inches: 0.05 * 72 = 3.6 and 0.1 * 72 = 7.2. An offset
    // of zero has to change nothing.
    const struct {
        const char* offset;
        double across, down;  // points
    } cases[] = {{"1.5mm,-0.8mm", 1.5 / 25.4 * 72, -0.8 / 25.4 * 72}, {"0.05,0.1in", 3.6, 7.2}, {"0,0", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto moved = drawn(stream, {"--stock", "Testco D-35", "--offset", c.offset});
        // The words are paired by index, which makes sense only when both drawings have the same
        // number. The comparison of their texts then confirms each pair.
        ASSERT_EQ(moved.size(), plain.size());
        for (std::size_t index = 0; index < plain.size(); ++index) {
            EXPECT_EQ(moved[index].text, plain[index].text);
            EXPECT_NEAR(moved[index].left - plain[index].left, c.across, 0.01);
            // Tops are measured from the top of the page, so a positive offset moves the print
            // down.
            EXPECT_NEAR(moved[index].top - plain[index].top, c.down, 0.01);
        }
    }
}

// A stock whose labels are too small is refused before anything is drawn,
// with its size and the size needed; --stock-force draws on it.
TEST_F(TemplateSheets, AStockThatDoesNotFitIsRefusedUnlessForced)
{
    const auto pdf = (folder.path() / "refused.pdf").string();
    // The messages are those of fit_problem with the word stock before them. The tape's 76 x 72 mm
    // appear as 2.99 x 2.83 in.
    const struct {
        const char* stock;
        bool small;
        const char* says;
    } cases[] = {
        {"Testco Tiny", true,
         "stock Testco Tiny has labels of 2 x 1 in; a 3.5-inch label prints 2.62 x 2.47 in, with the least margin of "
         "0.03 in it needs 2.65 x 2.5 in"},
        {"Testco D-35", false,
         "stock Testco D-35 has labels of 2.8 x 2.8 in; a 5.25-inch label prints 3.79 x 1.25 in, with the printer's "
         "margin of 0.1 in it needs 3.89 x 1.35 in"},
        {"letter-35", false, "stock letter-35 has labels of 2.75 x 2.75 in; a 5.25-inch label prints"},
        {"Testco Tape", false,
         "stock Testco Tape has labels of 2.99 x 2.83 in; a 5.25-inch label prints 3.79 x 1.25 in, with the printer's "
         "margin of 0.1 in it needs 3.89 x 1.35 in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        std::istringstream input(disks(1, c.small));
        std::ostringstream out;
        err.str("");
        const std::vector<std::string_view> args{
            "--stock-file", test_templates.c_str(), "--stock", c.stock, "-", "-o", pdf};
        // A label that does not fit counts as a wrong choice of stock, the same status as an
        // unknown one.
        EXPECT_EQ(viewer::run_tagview(args, input, out, err), viewer::tagview_bad_use);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(pdf));
        // The same arguments with the one switch added in front, so nothing else can account for
        // the different outcome.
        std::vector<std::string_view> forced = args;
        forced.insert(forced.begin(), "--stock-force");
        // A new stream with the same label, as the refused run may already have read from the
        // first.
        std::istringstream again(disks(1, c.small));
        EXPECT_EQ(viewer::run_tagview(forced, again, out, err), 0);
        EXPECT_TRUE(std::filesystem::exists(pdf));
        // The next row checks that its refusal leaves no file at this path.
        std::filesystem::remove(pdf);
    }
}

TEST_F(TemplateSheets, ListStocksShowsEachWithItsPageLabelsAndSourceFilteredByFit)
{
    std::ostringstream out;
    std::istringstream none;
    // Runs the listing with more arguments and returns what it printed. The output stream is
    // shared by the calls, so it is emptied before each, and the text is returned as a copy that
    // the next call cannot change.
    const auto list = [&](std::vector<std::string_view> extra) {
        std::vector<std::string_view> args{"--list-stocks", "--stock-file", test_templates.c_str()};
        args.insert(args.end(), extra.begin(), extra.end());
        out.str("");
        EXPECT_EQ(viewer::run_tagview(args, none, out, err), 0);
        return out.str();
    };
    const auto all = list({});
    // Gives the line that starts with the name, without its line break, or an empty string when
    // there is none. The blank after the name keeps D-525 from matching D-525X. A match needs a
    // line break before it, so a caller whose line may be the first puts one in front of the text.
    const auto line_of = [](const std::string& text, const std::string& name) {
        const auto at = text.find("\n" + name + " ");
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    // The listing starts straight with the first built-in stock, with no heading above it.
    EXPECT_EQ(all.find("continuous"), 0U);
    const auto d35 = line_of(all, "Testco D-35");
    EXPECT_NE(d35.find("8.5 x 11 in"), std::string::npos) << d35;
    EXPECT_NE(d35.find("6 a sheet"), std::string::npos) << d35;
    EXPECT_NE(d35.find("2.8 x 2.8 in"), std::string::npos) << d35;
    EXPECT_NE(d35.find(test_templates.string()), std::string::npos) << d35;
    EXPECT_TRUE(line_of(all, "Testco CD-1").empty());
    // A roll by its width, one page of it at a time.
    for (const auto& [name, width, places, label] :
         {std::tuple{"Testco R-525", "roll 4.09 in wide", "2 a page", "4.02 x 1.5 in"},
          {"Testco Tape", "roll 3.15 in wide", "1 a page", "2.99 x 2.83 in"}}) {
        // The roll's 104 mm are 4.09 in and its labels of 102 x 38 mm are 4.02 x 1.5 in; the
        // tape's 80 mm are 3.15 in.
        const auto line = line_of(all, name);
        for (const char* shown : {width, places, label}) {
            EXPECT_NE(line.find(shown), std::string::npos) << line;
        }
    }
    const auto fits_35 = list({"--fits", "35"});
    const auto fits_525 = list({"--fits", "525"});
    for (const auto& [name, in_35, in_525] : {std::tuple{"Testco D-35", true, false},
                                              {"Testco D-525", false, true},
                                              {"Testco Tiny", false, false},
                                              {"Testco R-525", false, true},
                                              {"Testco Tape", true, false},
                                              {"letter-35", true, false},
                                              {"a4-525", false, true}}) {
        // A stock that does not fit is left out of the listing, which line_of reports as an empty
        // line. The 2 x 1 in label is in neither list.
        EXPECT_EQ(!line_of(fits_35, name).empty(), in_35) << name;
        EXPECT_EQ(!line_of(fits_525, name).empty(), in_525) << name;
    }
    // Each template's description is shown, and words find a stock by
    // what is printed on its box: every word, in any case, in its name or
    // its description.
    EXPECT_NE(d35.find("Diskette labels"), std::string::npos) << d35;
    const auto diskette = list({"DISKETTE", "testco"});
    EXPECT_NE(line_of("\n" + diskette, "Testco D-35"), "") << diskette;
    // One line break means one line: the two words together leave a single stock.
    EXPECT_EQ(std::count(diskette.begin(), diskette.end(), '\n'), 1) << diskette;
    EXPECT_EQ(list({"roll", "die-cut"}).find("Testco R-525 "), 0U);
    EXPECT_EQ(list({"roll", "address", "testco"}), "");
    // The fit and the words narrow the same listing, so a stock has to pass both.
    EXPECT_NE(line_of("\n" + list({"--fits", "525", "testco"}), "Testco D-525"), "");
}

}  // namespace

namespace {

// Square labels of 2.75 in or more hold the 3.5-inch label, measured by the
// ink it prints with the inset shrinking to what the label leaves; one that
// does not is refused with the margin that made it not fit. Each stock that
// is taken gets a full 3.5-inch label with the IBM closing line of the
// longest name the 3.5-inch setup takes, printed inside its rectangle.
TEST(SquareLabels, HoldTheThreeAndAHalfInchLabelByTheInkItPrints)
{
    test_kit::TempFolder folder;
    const auto file = folder / "squares.xml";
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before the lookup reads it.
    std::ofstream(file) << R"(<?xml version="1.0"?>
<Glabels-templates>
  <Template brand="Square" part="70MM" size="A4" _description="Diskette labels">
    <Label-rectangle id="0" width="70mm" height="70mm" round="0">
      <Markup-margin size="3.2mm"/>
      <Layout nx="2" ny="3" x0="20mm" y0="20mm" dx="90mm" dy="80mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Square" part="275" size="US-Letter" _description="Diskette labels">
    <Label-rectangle id="0" width="2.75in" height="2.75in" round="0.1in">
      <Markup-margin size="9pt"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="0.5in" dx="3in" dy="3in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Square" part="268" size="US-Letter" _description="Diskette labels">
    <Label-rectangle id="0" width="2.68in" height="2.68in" round="0">
      <Markup-margin size="0"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="0.5in" dx="3in" dy="3in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Square" part="WIDE-MARGIN" size="US-Letter" _description="Diskette labels">
    <Label-rectangle id="0" width="2.75in" height="2.75in" round="0">
      <Markup-margin size="0.15in"/>
      <Layout nx="2" ny="3" x0="0.5in" y0="0.5in" dx="3in" dy="3in"/>
    </Label-rectangle>
  </Template>
  <Template brand="Square" part="264" size="US-Letter" _description="Diskette labels">
    <Label-rectangle id="0" width="2.64in" height="2.64in" round="0">
      <Layout nx="2" ny="3" x0="0.5in" y0="0.5in" dx="3in" dy="3in"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";
    // What decides is the wider side, the print's 2.62 in plus the margin. 3.2 mm is 0.126 in and
    // gives about 2.75, under the 2.76 in of a 70 mm label; 9 points give 2.745, just under 2.75.
    // A margin of 0 is raised to the least one, 2.65 against 2.68. With 0.15 in it comes to 2.77,
    // over 2.75, and 2.65 is over 2.64.
    const struct {
        const char* name;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"Square 70MM", nullptr},
        {"Square 275", nullptr},
        {"Square 268", nullptr},
        {"Square WIDE-MARGIN",
         "Square WIDE-MARGIN has labels of 2.75 x 2.75 in; a 3.5-inch label prints 2.62 x "
         "2.47 in, with the template's margin of 0.15 in it needs 2.77 x 2.62 in"},
        {"Square 264",
         "Square 264 has labels of 2.64 x 2.64 in; a 3.5-inch label prints 2.62 x 2.47 in, with the "
         "least margin of 0.03 in it needs 2.65 x 2.5 in"},
    };
    const test_kit::Disk full{.name = "FULL", .owner = std::string(18, 'W'), .bytes_free = " 2949120 ", .entries = 90};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = found(c.name, viewer::StockSources{{file}});
        const auto problem = machine::fit_problem(stock, LabelSize::three_and_a_half);
        if (c.refusal != nullptr) {
            EXPECT_EQ(problem, c.refusal);
            // A refused stock is not drawn on: its whole check is the message.
            continue;
        }
        EXPECT_EQ(problem, std::nullopt);
        std::vector<viewer::Overrun> overruns;
        // The settings hold pointers to the stock and to the list, so both have to outlive the
        // drawing.
        const viewer::RenderSettings settings{CommandSet::ibm, &stock, 1, &overruns};
        const auto stream = test_kit::label_35(CommandSet::ibm, full);
        // Print past an edge does not make the drawing fail. It is gathered in overruns, so the
        // list has to be looked at as well.
        ASSERT_FALSE(viewer::render_stream(test_kit::bytes_of(stream), settings, folder / "square.pdf"));
        // One failure for each overrun, with its text, so a single run shows them all.
        for (const auto& overrun : overruns) {
            ADD_FAILURE() << overrun.text();
        }
    }
}

}  // namespace

namespace {

// A label too small both ways is told past both edges, each edge's furthest
// line with it.
TEST(SquareLabels, PrintPastTheRightAndTheBottomEdgeNamesBoth)
{
    test_kit::TempFolder folder;
    // The 2 x 1 in stock that fit_problem refuses is drawn on here all the same, as render_stream
    // is called directly and the refusal does not stand in the way.
    const auto stock = found("Testco Tiny");
    std::vector<viewer::Overrun> overruns;
    const viewer::RenderSettings settings{CommandSet::ibm, &stock, 1, &overruns};
    const test_kit::Disk disk{.name = "A", .owner = "Jane Owner", .entries = 90};
    ASSERT_FALSE(viewer::render_stream(test_kit::bytes_of(test_kit::label_35(CommandSet::ibm, disk)), settings,
                                       folder / "tiny.pdf"));
    std::vector<std::string> said;
    for (const auto& overrun : overruns) {
        said.push_back(overrun.text());
    }
    EXPECT_EQ(said, (std::vector<std::string>{"label 1: line 3 runs 0.36 in past the label's right edge; line 34 "
                                              "runs 1.50 in past the label's bottom edge"}));
}

}  // namespace
