// tagbox's commands over a real catalogue file, run in-process: the list,
// find and show lines; the exports read back (the CSV with a CSV reader, the
// JSON parsed, the HTML holding each disk and a label as SVG); reprint
// byte-identical, N times; add through the drives; the exit statuses; a
// catalogue that its reader may not write read all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "box/disk_recorder.hpp"
#include "box/sqlite_linked.hpp"
#include "box/stored_text.hpp"
#include "programs/box/tagbox_run.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/archived_images.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

using box_fixtures::disk_of;
namespace fs = std::filesystem;

using box_fixtures::Ran;

class Tagbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is local to SetUp and so closed before a command opens the same file.
        auto store = box_fixtures::open_file_store(catalogue());
        auto tools = disk_of("k1", "TOOLS", {"DBASE.EXE", "DBASE.OVL", "README"});
        tools.label_bytes = label_bytes;
        auto games = disk_of("k2", "GAMES, \"BEST\"", {"GAME.EXE", "SAVE.DAT"});
        auto skipped = disk_of("k3", "XX", {"OTHER.TXT"});
        skipped.outcome = box::Outcome::skipped;
        skipped.label_bytes.clear();
        for (const auto& disk : {tools, games, skipped}) {
            ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
        }
    }

    [[nodiscard]] std::string catalogue() const { return (folder / "box.db").string(); }

    Ran run(const std::vector<std::string>& words) { return box_fixtures::run_tagbox(words); }

    test_kit::TempFolder folder;
    // A whole 3.5-inch label as tagscrsl prints it on an Epson.
    const std::vector<std::uint8_t> label_bytes = [] {
        // Made before SetUp runs, which puts these bytes into disk 1; the reprint test compares
        // with the same bytes.
        const std::string stream = test_kit::label_35(viewer::CommandSet::epson, {"TOOLS", "Jane Owner", " 1024 ", 3});
        return std::vector<std::uint8_t>(stream.begin(), stream.end());
    }();
};

TEST_F(Tagbox, ListsOneLineADiskInTheOrderRecorded)
{
    const auto ran = run({catalogue(), "list"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out,
              "    1  2024-05-01 12:00  TOOLS                 box/k1.img on desk 'one'  3 entries  1,024 bytes free  "
              "labelled\n"
              "    2  2024-05-01 12:00  GAMES, \"BEST\"         box/k2.img on desk 'one'  2 entries  1,024 bytes free  "
              "labelled\n"
              "    3  2024-05-01 12:00  XX                    box/k3.img on desk 'one'  1 entries  1,024 bytes free  "
              "skipped\n");
    EXPECT_FALSE(fs::exists(catalogue() + "-wal")) << "the shared files of WAL mode go with the last reader";
    EXPECT_FALSE(fs::exists(catalogue() + "-shm"));
    const auto json = run({catalogue(), "list", "--json"});
    const auto path = folder / "list.json";
    test_kit::write_bytes(path, json.out);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "assert [x[\"disk_name\"] for x in d] == [\"TOOLS\", \"GAMES, \\\"BEST\\\"\", \"XX\"]' " +
        test_kit::shell_quoted(path.string())));
}

TEST_F(Tagbox, FindsAndShowsTheDisksWithTheirEntries)
{
    const auto found = run({catalogue(), "find", "*.exe", "save"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("    1  2024-05-01 12:00  TOOLS"), std::string::npos);
    EXPECT_NE(found.out.find("       DBASE    EXE         9"), std::string::npos);
    EXPECT_NE(found.out.find("       GAME     EXE         8"), std::string::npos);
    EXPECT_NE(found.out.find("       SAVE     DAT         8"), std::string::npos);
    EXPECT_EQ(found.out.find("README"), std::string::npos);
    const auto shown = run({catalogue(), "show", "tools"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "Disk 1: TOOLS");
    EXPECT_NE(shown.out.find("DBASE   EXE  DBASE   OVL  README       \n 3 File(s)  1,024 Bytes free"),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(run({catalogue(), "show", "9"}).err, "tagbox: " + catalogue() + ": no disk 9\n");
}

TEST_F(Tagbox, ExportsCsvThatACsvReaderReadsBack)
{
    // Rows 0 to 2 belong to TOOLS, so row 3 is the first of the disk whose name has a comma and
    // quotes. The file is opened with newline="" because Python's csv reader wants to handle line
    // ends itself.
    const auto out = folder / "box.csv";
    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", out.string()}).status, 0);
    // One row an entry: 3 + 2 + 1, the quoted disk name whole.
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import csv,sys; r=list(csv.DictReader(open(sys.argv[1], newline=\"\"))); "
        "assert len(r) == 6, r; assert r[3][\"disk_name\"] == \"GAMES, \\\"BEST\\\"\"; "
        "assert [x[\"name\"] for x in r] == [\"DBASE\",\"DBASE\",\"README\",\"GAME\",\"SAVE\",\"OTHER\"]; "
        "assert r[0][\"date\"] == \"1988-03-05\"' " +
        test_kit::shell_quoted(out.string())));
}

// The built program under a file-size limit that the export passes: the
// write fails (EFBIG), and the export that was at OUT stays whole, with
// nothing left beside it; without the limit the export takes its place.
TEST_F(Tagbox, AnExportThatCannotBeWrittenWholeLeavesTheOldFileAsItWas)
{
    {
        // Enough rows to pass the limit set below: 48 KiB over 600 rows is about 82 bytes a row,
        // and the size check at the end proves that the export is longer.
        std::vector<std::string> files;
        for (int i = 0; i < 600; ++i) {
            files.push_back("FILE" + std::to_string(i) + ".DAT");
        }
        auto store = box_fixtures::open_file_store(catalogue());
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk_of("k4", "BIG", files))));
    }
    const std::string old_export = "an export of yesterday\n";
    test_kit::write_bytes(folder / "box.csv", old_export);
    // Above SQLite's 32 KiB shared-memory file, below the export's size.
    constexpr int limit = 48 * 1024;
    // A process of its own is needed, since the limit would otherwise hold for the test program
    // too.
    const std::string tagbox = test_kit::built_program("tagbox").string();
    // Working inside the folder keeps its changing path out of the message, so the text can be
    // compared whole. The echo adds the program's exit status as a last line.
    const std::string limited = "cd " + test_kit::shell_quoted(folder.path().string()) +
                                " && prlimit --fsize=" + std::to_string(limit) + " " + test_kit::shell_quoted(tagbox) +
                                " box.db export --format csv -o box.csv 2>&1; echo status $?";
    // By default the system ends a process that passes this limit with SIGXFSZ. The message and
    // status 1 show that the program lived on, saw the write fail and reported it.
    EXPECT_EQ(test_kit::shell_output(limited), "tagbox: cannot write 'box.csv': File too large\nstatus 1\n");
    EXPECT_EQ(test_kit::file_bytes(folder / "box.csv"), old_export);
    // A part-written file under a hidden name made from OUT's would be found here.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".box.csv")) << entry.path() << " left beside";
    }

    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", (folder / "box.csv").string()}).status, 0);
    // Confirms that the limit did lie below the full size; otherwise the first half would have
    // proved nothing.
    EXPECT_GT(fs::file_size(folder / "box.csv"), std::uintmax_t{limit});
}

// The built program writes each form to its file and ends with status 0:
// the HTML page lays out its labels with the viewer's code.
TEST_F(Tagbox, TheBuiltProgramExportsEachFormToItsFile)
{
    const std::string tagbox = test_kit::built_program("tagbox").string();
    for (const std::string form : {"csv", "json", "html"}) {
        const std::string command = "cd " + test_kit::shell_quoted(folder.path().string()) + " && " +
                                    test_kit::shell_quoted(tagbox) + " box.db export --format " + form + " -o box." +
                                    form + " 2>/dev/null; echo status $?";
        EXPECT_EQ(test_kit::shell_output(command), "status 0\n") << form;
        EXPECT_NE(test_kit::file_bytes(folder / ("box." + form)).find("DBASE"), std::string::npos) << form;
    }
    EXPECT_NE(test_kit::file_bytes(folder / "box.html").find("Jane Owner</text>"), std::string::npos);
}

// Also covers the option written as one word with an equals sign. A disk without an error has null
// there, which Python reads as None.
TEST_F(Tagbox, ExportsJsonOneObjectADiskWithItsEntries)
{
    const auto out = folder / "box.json";
    ASSERT_EQ(run({catalogue(), "export", "--format=json", "-o", out.string()}).status, 0);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
        "assert [len(x[\"entries\"]) for x in d] == [3, 2, 1]; assert d[0][\"entries\"][2][\"name\"] == \"README\"; "
        "assert d[2][\"outcome\"] == \"skipped\" and d[0][\"error_number\"] is None' " +
        test_kit::shell_quoted(out.string())));
}

// The page read by Python's HTML parser, as a browser builds it: the
// contents link each disk in order, each disk's section holds its rows
// (the cells' end tags left out), a labelled disk's label is an SVG inside
// the page whose characters are text, and the filter's field is hidden
// until the page's script shows it.
TEST_F(Tagbox, ExportsAnHtmlPageWithContentsEachDiskAndTheLabelsAsText)
{
    const auto page = run({catalogue(), "export", "--format", "html"});
    ASSERT_EQ(page.status, 0) << page.err;
    test_kit::write_bytes(folder / "box.html", page.out);
    const std::string check = R"(
import sys
from html.parser import HTMLParser

class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.sections, self.labels, self.hidden = [], [], {}, []
        self.where, self.cells, self.in_label, self.in_nav = None, None, False, False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'nav':
            self.in_nav = True
        elif tag == 'a' and self.in_nav:
            self.links.append(a['href'])
        elif tag == 'section':
            self.where = a['id']
            self.sections.append([a['id'], []])
        elif tag == 'tr' and self.where:
            self.cells = []
            self.sections[-1][1].append(self.cells)
        elif tag == 'td':
            self.cells.append('')
        elif tag == 'figure':
            self.in_label = True
            self.labels[self.where] = ''
        elif tag == 'img' or tag == 'link':
            raise SystemExit('not self-contained text: ' + tag)
        if 'hidden' in a:
            self.hidden.append(a.get('id'))
    def handle_endtag(self, tag):
        if tag == 'nav':
            self.in_nav = False
        elif tag == 'figure':
            self.in_label = False
    def handle_data(self, data):
        if self.in_label:
            self.labels[self.where] += data
        elif self.cells is not None and self.cells and self.where:
            self.cells[-1] += data.strip()

p = Page()
p.feed(open(sys.argv[1], encoding='utf-8').read())
assert p.links == ['#disk-1', '#disk-2', '#disk-3'], p.links
assert [s[0] for s in p.sections] == ['disk-1', 'disk-2', 'disk-3'], p.sections
rows = [r for r in p.sections[0][1] if r]
assert [r[1] + '.' + r[2] for r in rows] == ['DBASE.EXE', 'DBASE.OVL', 'README.'], rows
assert rows[0][0] == '1' and rows[0][4] == '1988-03-05', rows[0]
assert sorted(p.labels) == ['disk-1', 'disk-2'], p.labels
assert 'TOOLS' in p.labels['disk-1'] and 'Jane Owner' in p.labels['disk-1'], p.labels['disk-1']
assert 'base64' not in open(sys.argv[1]).read()
assert p.hidden == ['find'], p.hidden
)";
    EXPECT_TRUE(test_kit::shell_succeeds("python3 -c " + test_kit::shell_quoted(check) + " " +
                                         test_kit::shell_quoted((folder / "box.html").string())));
    EXPECT_NE(page.out.find("GAMES, &quot;BEST&quot;"), std::string::npos);
}

// One disk is named by number and one by name. Three copies are the same bytes three times with
// nothing between them, so the expected file is simply label + label + label.
TEST_F(Tagbox, ReprintsTheKeptBytesByteIdenticalAndNTimes)
{
    const auto once = folder / "once.prn";
    const auto thrice = folder / "thrice.prn";
    ASSERT_EQ(run({catalogue(), "reprint", "1", "--printer", once.string()}).status, 0);
    ASSERT_EQ(run({catalogue(), "reprint", "TOOLS", "--copies", "3", "--printer", thrice.string()}).status, 0);
    const std::string label(label_bytes.begin(), label_bytes.end());
    EXPECT_EQ(test_kit::file_bytes(once), label);
    EXPECT_EQ(test_kit::file_bytes(thrice), label + label + label);
    EXPECT_EQ(run({catalogue(), "reprint", "3", "--printer", once.string()}).err, "tagbox: disk 3 has no label\n");
}

// tagbox's lines write each thing one way: a date as 1988-03-05 09:05 (the
// time recorded too), the attributes as six letters, a folder as <DIR>, the
// serial as DOS writes it, the volume label on the disk's lines and not
// among its files; the JSON keeps sizes, attributes and the serial as
// numbers, the serial's text beside it.
TEST_F(Tagbox, TheLinesWriteDatesAttributesFoldersTheSerialAndTheVolumeInOneFormEach)
{
    auto disk = disk_of("v1", "FORMS", {});
    disk.volume_label = "GAMES";
    disk.volume_serial = 0x1A2B3C4D;
    disk.entries = {{"GAMES", "", 0, 0x1065, 0x4820, 0x08},
                    {"IO", "SYS", 22100, 0x1065, 0x4820, 0x27},
                    {"DOOM", "", 0, 0x1B43, 0xA3C0, 0x10}};
    disk.entry_count = 3;
    disk.tree_scope = box::TreeScope::whole;
    disk.tree = {{"GAMES", 0, 0x1065, 0x4820, 0x08, ""},
                 {"IO.SYS", 22100, 0x1065, 0x4820, 0x27, "ab"},
                 {"DOOM", 0, 0x1B43, 0xA3C0, 0x10, ""}};
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(box_fixtures::open_file_store(catalogue())->add(disk)));

    const auto shown = run({catalogue(), "show", "4", "--tree"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const std::string line : {
             "Recorded 2024-05-01 12:00 UTC by tagscr21 on desk 'one', labelled\n",
             "Volume   GAMES  serial 1A2B-3C4D\n",
             "IO       SYS     22100  1988-03-05 09:01  RHS--A\n",
             "DOOM             <DIR>  1993-10-03 20:30  ----D-\n",
             "    22100  1988-03-05 09:01  RHS--A  IO.SYS\n",
             "    <DIR>  1993-10-03 20:30  ----D-  DOOM\n",
         }) {
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
    }
    EXPECT_EQ(shown.out.find("GAMES            "), std::string::npos) << "the label is no file: " << shown.out;
    EXPECT_EQ(shown.out.find("<VOL>"), std::string::npos) << shown.out;
    const auto listed = run({catalogue(), "list"}).out;
    EXPECT_NE(listed.find("box/v1.img on desk 'one'  volume GAMES  1A2B-3C4D  3 entries"), std::string::npos) << listed;
    const auto found = run({catalogue(), "find", "games"}).out;
    EXPECT_NE(found.find("\n           <VOL>  1988-03-05 09:01  ---V--  GAMES\n"), std::string::npos) << found;

    const auto json = folder / "box.json";
    ASSERT_EQ(run({catalogue(), "export", "--format", "json", "-o", json.string()}).status, 0);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))[-1]; "
        "assert d[\"volume_serial\"] == 0x1A2B3C4D and d[\"volume_serial_text\"] == \"1A2B-3C4D\", d; "
        "assert d[\"station\"] == \"desk \" + chr(39) + \"one\" + chr(39) and d[\"bytes_free\"] == 1024, d; "
        "e=d[\"entries\"][1]; assert e[\"size\"] == 22100 and e[\"attributes\"] == 0x27, e; "
        "assert e[\"date\"] == \"1988-03-05\", e; "
        "assert all(isinstance(t[\"size\"], int) for t in d[\"tree\"]), d' " +
        test_kit::shell_quoted(json.string())))
        << test_kit::file_bytes(json);
}

// A disk added from a relative path keeps it absolute, its dots resolved,
// as this station named it, and each line and export shows the station.
TEST_F(Tagbox, AddKeepsTheSourceAbsoluteAndTheLinesShowTheStation)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    fs::create_directories(folder / "desk1");
    fs::create_directories(folder / "box");
    ASSERT_TRUE(test_kit::make_floppy(folder / "box" / "disk02.img", "720", "TWO", {{"A.TXT", "a"}}));
    const auto added =
        test_kit::shell_output("cd " + test_kit::shell_quoted((folder / "desk1").string()) + " && " +
                               test_kit::shell_quoted(test_kit::built_program("tagbox").string()) +
                               " ../box.db add ../desk1/../box/disk02.img --station desk2 2>&1; echo status $?");
    EXPECT_EQ(added, "added 1 of 1 images\nstatus 0\n");
    const std::string source = (fs::canonical(folder.path()) / "box" / "disk02.img").string();
    EXPECT_NE(run({catalogue(), "list"}).out.find("  " + source + " on desk2  volume TWO"), std::string::npos);
    EXPECT_NE(run({catalogue(), "show", "4"}).out.find("by tagbox on desk2, added\nSource   image " + source + ","),
              std::string::npos);
    const auto html = run({catalogue(), "export", "--format", "html"}).out;
    EXPECT_NE(html.find(source + " on desk2"), std::string::npos);
    const auto csv = run({catalogue(), "export", "--format", "csv"}).out;
    EXPECT_NE(csv.find(",desk2,"), std::string::npos);
}

// reprint --start puts the first label on that place of the sheet, as the
// label programs' --start does, with their checks: a place from 1 up,
// within the sheet, for label sheets only; the next reprint takes the place
// after it from LABELS.NXT.
TEST_F(Tagbox, ReprintStartsOnThePlaceGivenAsTheLabelProgramsDo)
{
    const auto reprint = [&](const std::string& words) {
        return test_kit::shell_output("cd " + test_kit::shell_quoted(folder.path().string()) + " && " +
                                      test_kit::shell_quoted(test_kit::built_program("tagbox").string()) +
                                      " box.db reprint TOOLS " + words + " 2>&1; echo status $?");
    };
    const struct {
        std::string words;
        std::string said;
    } cases[] = {
        {"--printer sheets.pdf --stock letter-525 --start 5",
         "sheet 1 of letter-525: place 5 to sheets.pdf\nstatus 0\n"},
        {"--printer sheets.pdf --stock letter-525", "sheet 1 of letter-525: place 6 to sheets.pdf\nstatus 0\n"},
        {"--printer sheets.pdf --stock letter-525 --start 13",
         "tagbox: --start 13 is beyond the 12 labels of a letter-525 sheet\nstatus 2\n"},
        {"--printer sheets.pdf --stock letter-525 --start 0",
         "tagbox: --start wants a label place from 1 up, not '0'\nstatus 2\n"},
        {"--printer labels.prn --start 2",
         "tagbox: --start needs label sheets: a cups: printer, or a picture with a sheet --stock\nstatus 2\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reprint(c.words), c.said) << c.words;
    }
    EXPECT_FALSE(fs::exists(folder / "labels.prn"));
}

// A reprint to label sheets takes any stock the label programs take, a
// gLabels template too, and refuses one that does not hold the label of
// every disk named, before anything is drawn; --stock-force draws anyway.
TEST_F(Tagbox, ReprintsOnATemplateStockThatHoldsEachDisksLabel)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    auto store = box_fixtures::open_file_store(catalogue());
    const auto recorded = [&](const std::string& key, const std::string& program, const std::string& stream) {
        auto disk = disk_of(key, key, {"README"});
        disk.program = program;
        disk.label_bytes.assign(stream.begin(), stream.end());
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
    };
    recorded("SMALLDSK", "tagscrsl", test_kit::label_35(viewer::CommandSet::epson, {"SMALLDSK", "Jane", " 1024 ", 1}));
    recorded("LARGEDSK", "tagscr21", test_kit::label_525(viewer::CommandSet::epson, {"LARGEDSK", "Jane", " 1024 ", 1}));
    store.reset();
    const std::string templates = std::string(TAGSCR_SOURCE_DIR) + "/tests/data/label_templates.xml";
    const auto reprint = [&](const std::string& words) {
        fs::remove(folder / "sheets.pdf");
        return test_kit::shell_output("cd " + test_kit::shell_quoted(folder.path().string()) + " && " +
                                      test_kit::shell_quoted(test_kit::built_program("tagbox").string()) +
                                      " box.db reprint " + words + " --printer sheets.pdf --stock-file " +
                                      test_kit::shell_quoted(templates) + " 2>&1; echo status $?");
    };
    EXPECT_EQ(reprint("SMALLDSK --stock 'testco d-35'"), "sheet 1 of Testco D-35: place 1 to sheets.pdf\nstatus 0\n");
    // Testco D-35: Letter, labels of 2.8 in square from 1 in, 1 in on.
    const auto pages = test_kit::pages_as_text(folder / "sheets.pdf");
    const std::regex title(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">SMALLDSK<)re");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(pages, found, title)) << pages;
    for (std::size_t side = 1; side <= 4; ++side) {
        const double at = std::stod(found[side]);
        EXPECT_GT(at, 72.0) << pages;
        EXPECT_LT(at, 72.0 + 2.8 * 72) << pages;
    }
    const struct {
        std::string words;
        std::string said;
    } refused[] = {
        {"LARGEDSK --stock 'Testco D-35'",
         "tagbox: stock Testco D-35 has labels of 2.8 x 2.8 in; a 5.25-inch label prints 3.79 x 1.25 in, with the "
         "printer's margin of 0.1 in it needs 3.89 x 1.35 in "
         "(--stock-force draws on it, clipped)\nstatus 2\n"},
        {"SMALLDSK LARGEDSK --stock 'Testco D-525'",
         "tagbox: stock Testco D-525 has labels of 4.02 x 1.5 in; a 3.5-inch label prints 2.62 x 2.47 in, with the "
         "template's margin of 0.12 in it needs 2.75 x 2.6 in "
         "(--stock-force draws on it, clipped)\nstatus 2\n"},
        {"LARGEDSK --stock letter-35",
         "tagbox: stock letter-35 has labels of 2.75 x 2.75 in; a 5.25-inch label prints 3.79 x 1.25 in, with the "
         "printer's margin of 0.1 in it needs 3.89 x 1.35 in "
         "(--stock-force draws on it, clipped)\nstatus 2\n"},
        {"SMALLDSK --stock 'Testco None'", "unknown stock 'Testco None'"},
    };
    for (const auto& c : refused) {
        const auto said = reprint(c.words);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.words << ": " << said;
        EXPECT_FALSE(fs::exists(folder / "sheets.pdf")) << c.words;
    }
    // The next free place, as LABELS.NXT keeps it for the stock.
    EXPECT_EQ(reprint("LARGEDSK --stock 'Testco D-35' --stock-force"),
              "sheet 1 of Testco D-35: place 2 to sheets.pdf\nstatus 0\n");
    EXPECT_TRUE(fs::exists(folder / "sheets.pdf"));
}

TEST_F(Tagbox, ExitStatusIsTwoForUsageAndOneForARunTimeFailure)
{
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string err;
    };
    const std::vector<Case> cases{
        {{}, 2, "tagbox: give a catalogue (a file or a server) and a command (try --help)\n"},
        {{"box.db", "frob"}, 2, "tagbox: unknown command 'frob' (try --help)\n"},
        {{"box.db", "find"}, 2, "tagbox: find wants at least one PATTERN\n"},
        {{"box.db", "find", "--text", ""}, 2, "tagbox: --text wants a word\n"},
        {{"box.db", "find", "*.EXE", "--text", "doom"},
         2,
         "tagbox: find takes PATTERNs or --text WORD, not both ('*.EXE')\n"},
        {{"box.db", "show", "1", "--text", "doom"}, 2, "tagbox: --text is for find\n"},
        {{catalogue(), "find", "--text", "doom"}, 1, "tagbox: no disk's description or note holds 'doom'\n"},
        {{"box.db", "export"}, 2, "tagbox: export wants --format csv, json or html\n"},
        {{"box.db", "export", "--format", "xml"}, 2, "tagbox: --format wants csv, json or html, not 'xml'\n"},
        {{"box.db", "reprint", "1", "--copies", "0"}, 2, "tagbox: --copies wants a number from 1 to 99, not '0'\n"},
        {{(folder / "none.db").string(), "list"},
         1,
         "tagbox: " + (folder / "none.db").string() + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const auto ran = run(c.words);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_EQ(ran.err, c.err);
    }
    EXPECT_EQ(run({"--help"}).status, 0);
}

// tagbox reads its options as the other programs do, through getopt_long:
// abbreviations, --name=VALUE, options before the catalogue, and "--", after
// which a word that begins with '-' is a pattern or a disk.
TEST_F(Tagbox, TakesTheFormsOfGetoptLong)
{
    const auto json = run({catalogue(), "list", "--json"});
    const auto csv = run({catalogue(), "export", "--format", "csv"});
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(csv.status, 0) << csv.err;
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"--vers"}, 0, "tagbox (Disk Tagscriber) " TAGSCR_VERSION "\n", ""},
        {{catalogue(), "list", "--js"}, 0, json.out, ""},
        {{"--json", catalogue(), "list"}, 0, json.out, ""},
        {{catalogue(), "export", "--form=csv"}, 0, csv.out, ""},
        {{catalogue(), "export", "--fo", "csv", "--output=" + (folder / "o.csv").string()}, 0, "", ""},
        {{catalogue(), "find", "--", "-X"}, 1, "", "tagbox: nothing matches -X\n"},
        {{catalogue(), "show", "--", "--help"}, 1, "", "tagbox: " + catalogue() + ": no disk --help\n"},
        {{catalogue(), "list", "--", "more"}, 2, "", "tagbox: list takes no words, not 'more'\n"},
        {{catalogue(), "list", "--st=x"},
         2,
         "",
         "tagbox: option '--st' is ambiguous: --stock, --stock-file, --stock-force, --station, --start\n"},
        {{catalogue(), "list", "--bogus"}, 2, "", "tagbox: unknown option '--bogus' (try --help)\n"},
        {{catalogue(), "export", "--format=csv", "-o"}, 2, "", "tagbox: option '-o' needs a value\n"},
        {{catalogue(), "list", "--json=yes"}, 2, "", "tagbox: option '--json' takes no value\n"},
    };
    for (const auto& c : cases) {
        const auto ran = run(c.words);
        EXPECT_EQ(ran.status, c.status) << testing::PrintToString(c.words) << ": " << ran.err;
        EXPECT_EQ(ran.out, c.out) << testing::PrintToString(c.words);
        EXPECT_EQ(ran.err, c.err) << testing::PrintToString(c.words);
    }
    EXPECT_EQ(test_kit::file_bytes(folder / "o.csv"), csv.out);
}

// A catalogue that its reader may not write: in a folder of another user's
// (as root, the commands run as the user nobody), another user's file in a
// folder that all may write (where a reader must leave no files of its own
// beside it, in the way of the owner's programs), on a read-only mount, and
// in the folder of another user while its owner has it open with a disk in
// the write-ahead log.
// The commands that read give what they give on a writable file (a reprint
// into the reader's own folder); add says that the file is read-only;
// nothing in the catalogue's folder changes.
TEST_F(Tagbox, ACatalogueThatItsReaderMayNotWriteIsReadAndAddSaysItIsReadOnly)
{
    const fs::path tagbox = test_kit::built_program("tagbox");
    enum class Way { folder_of_another, file_of_another, read_only_mount };
    struct Place {
        const char* name;
        Way way;
        bool held_open;
        std::string reason;  // why add is refused
    };
    const Place places[] = {
        {"a folder of another user", Way::folder_of_another, false, "Permission denied"},
        {"a file of another user in a folder open to all", Way::file_of_another, false, "Permission denied"},
        {"a read-only mount", Way::read_only_mount, false, "Read-only file system"},
        {"a folder of another user, held open by its owner", Way::folder_of_another, true, "Permission denied"},
    };
    std::string not_run;
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        std::unique_ptr<box::SqliteStore> holder;
        if (place.held_open) {
            holder = box_fixtures::open_file_store(catalogue());
            ASSERT_TRUE(std::holds_alternative<std::int64_t>(holder->add(disk_of("k9", "HELD", {"KEPT.TXT"}))));
        }
        std::string prefix;
        test_kit::TempFolder desk;  // the reader's own folder, where a reprint goes
        std::optional<test_kit::ModeChange> file_mode;
        std::optional<test_kit::ModeChange> folder_mode;
        std::optional<test_kit::ReadOnlyBind> mount;
        if (place.way != Way::read_only_mount) {
            if (const auto why = test_kit::PlainUser::refused(tagbox)) {
                not_run += std::string(place.name) + ": " + *why + "; ";
                continue;
            }
            const test_kit::PlainUser reader;
            prefix = reader.prefix();
            ASSERT_TRUE(reader.hand_over(desk.path()));
            test_kit::PlainUser::let_through(folder.path());
            file_mode.emplace(catalogue(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            folder_mode.emplace(folder.path(), place.way == Way::file_of_another
                                                   ? fs::perms::all
                                                   : fs::perms::owner_read | fs::perms::owner_exec |
                                                         fs::perms::group_read | fs::perms::group_exec |
                                                         fs::perms::others_read | fs::perms::others_exec);
        } else {
            if (const auto why = test_kit::mounting_refused()) {
                not_run += std::string(place.name) + ": " + *why + "; ";
                continue;
            }
            mount.emplace(folder.path());
            ASSERT_TRUE(mount->mounted());
        }
        const auto file_before = test_kit::file_bytes(catalogue());
        std::set<std::string> names_before;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names_before.insert(entry.path().filename().string());
        }
        const auto tagbox_says = [&](const std::string& words) {
            return test_kit::shell_output("cd " + test_kit::shell_quoted(desk.path().string()) + " && " + prefix +
                                          test_kit::shell_quoted(tagbox.string()) + " " +
                                          test_kit::shell_quoted(catalogue()) + " " + words + " 2>&1; echo status $?");
        };
        const auto listed = tagbox_says("list");
        EXPECT_TRUE(listed.starts_with("    1  2024-05-01 12:00  TOOLS")) << listed;
        EXPECT_EQ(listed.find("HELD") != std::string::npos, place.held_open) << listed;
        EXPECT_TRUE(listed.ends_with("status 0\n")) << listed;
        const auto found = tagbox_says("find '*.exe'");
        EXPECT_NE(found.find("       DBASE    EXE         9"), std::string::npos) << found;
        EXPECT_TRUE(found.ends_with("status 0\n")) << found;
        const auto shown = tagbox_says("show tools");
        EXPECT_TRUE(shown.starts_with("Disk 1: TOOLS\n")) << shown;
        EXPECT_TRUE(shown.ends_with("status 0\n")) << shown;
        const auto exported = tagbox_says("export --format csv");
        EXPECT_TRUE(exported.starts_with("disk,record_key,")) << exported;
        EXPECT_NE(exported.find(",DBASE,EXE,"), std::string::npos) << exported;
        EXPECT_TRUE(exported.ends_with("status 0\n")) << exported;
        EXPECT_EQ(tagbox_says("reprint 1 --printer label.prn"), "status 0\n");
        EXPECT_EQ(test_kit::file_bytes(desk / "label.prn"), std::string(label_bytes.begin(), label_bytes.end()));
        EXPECT_EQ(tagbox_says("add " + test_kit::shell_quoted((folder / "disk.img").string())),
                  "tagbox: " + catalogue() + ": the catalogue is read-only (" + place.reason + ")\nstatus 1\n");
        EXPECT_EQ(test_kit::file_bytes(catalogue()), file_before);
        std::set<std::string> names_after;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names_after.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names_after, names_before);
    }
    if (!not_run.empty()) {
        GTEST_SKIP() << "not run: " << not_run;
    }
}

TEST_F(Tagbox, AddReadsPlainAndArchivedImagesAndRecordsAnUnreadableOneWithItsError)
{
    if (!test_kit::mtools_available() || !test_kit::archive_tools_available()) {
        GTEST_SKIP() << "mtools, dsktrans or gzip is not installed";
    }
    fs::create_directory(folder / "old");
    ASSERT_TRUE(test_kit::make_floppy(folder / "old" / "disk1.img", "720", "OLDONE", {{"WS.COM", "ws"}}));
    ASSERT_TRUE(test_kit::make_floppy(folder / "plain2.img", "360", "", {{"WS4.EXE", "ws4"}}));
    ASSERT_TRUE(test_kit::convert_image(folder / "plain2.img", folder / "old" / "disk2.imd", "imd"));
    test_kit::write_bytes(folder / "old" / "disk3.img", "no disk at all");
    const auto ran = run({catalogue(), "add", (folder / "old").string() + "/"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "added 2 of 3 images; 1 unreadable, recorded with their error\n");
    EXPECT_EQ(ran.err, "") << "no progress line off a terminal";
    const auto found = run({catalogue(), "find", "ws*"});
    EXPECT_NE(found.out.find("disk1.img"), std::string::npos);
    EXPECT_NE(found.out.find("disk2.imd"), std::string::npos);
    const auto listed = run({catalogue(), "list"});
    EXPECT_NE(
        listed.out.find("disk3.img on " + box::station_name(std::nullopt) + "  0 entries  0 bytes free  error 57"),
        std::string::npos)
        << listed.out;
    EXPECT_NE(run({catalogue(), "show", "4"}).out.find("Volume   OLDONE"), std::string::npos);
}

// The disks of hostile names and paths that the outputs must carry safely:
// a path that recolours a terminal and holds bytes that are no UTF-8, an
// error detail with a bell, and names a spreadsheet would take for formulas.
class TagboxHostText : public Tagbox {
protected:
    void SetUp() override
    {
        Tagbox::SetUp();
        auto store = box_fixtures::open_file_store(catalogue());
        auto red = disk_of("k4", "=1+2", {"-SUM.EXE", "+ONE", "@HOME.TXT", "'QUOTE.DAT"});
        red.source_path = red_path;
        red.outcome = box::Outcome::error;
        red.error_number = 57;
        red.error_detail = "\a\x80 bad sector";
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(red)));
    }

    // Bytes as an image's path may hold them on Linux.
    const std::string red_path = "box/\x1b[31mred\xff\xfe.img";
};

// The lines for a terminal or a pipe hold no control byte but their line
// ends and are UTF-8: the path's ESC, its two bytes and the bell shown as
// their escapes.
TEST_F(TagboxHostText, ListFindAndShowMakeTheControlBytesOfHostTextVisible)
{
    const std::vector<std::vector<std::string>> commands{
        {catalogue(), "list"}, {catalogue(), "find", "*.exe"}, {catalogue(), "show", "4"}};
    for (const auto& words : commands) {
        const auto ran = run(words);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_TRUE(box::is_utf8(ran.out)) << words[1];
        EXPECT_EQ(ran.out.find_first_of(std::string("\x1b\a\x7f\r", 4)), std::string::npos) << words[1];
        EXPECT_NE(ran.out.find("box/\\x1B[31mred\\xFF\\xFE.img"), std::string::npos) << words[1] << ": " << ran.out;
    }
    EXPECT_NE(run({catalogue(), "list"}).out.find("error 57 (\\x07\\x80 bad sector)"), std::string::npos);
    const auto missing = run({catalogue(), "show", "\x1b[2J"});
    EXPECT_EQ(missing.err, "tagbox: " + catalogue() + ": no disk \\x1B[2J\n");
}

// A strict UTF-8 decoding of the bytes, then a JSON parse; the path is its
// stored form, which gives back the bytes it was.
TEST_F(TagboxHostText, EveryJsonAndHtmlOutputIsValidUtf8AndKeepsTheBytesRecoverable)
{
    // The ESC is UTF-8 and stays (JSON writes it \u001b); the two bytes
    // that are not are escaped.
    const std::string stored_path = "box/\x1b[31mred\\xFF\\xFE.img";
    EXPECT_EQ(box::original_bytes(stored_path), red_path);
    const auto out = folder / "box.json";
    ASSERT_EQ(run({catalogue(), "export", "--format", "json", "-o", out.string()}).status, 0);
    const auto listed = run({catalogue(), "list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    test_kit::write_bytes(folder / "list.json", listed.out);
    const std::string check =
        "import json,sys; d=json.loads(open(sys.argv[1],\"rb\").read().decode(\"utf-8\",\"strict\")); "
        "x=d[3]; assert x[\"source_path\"] == sys.argv[2], x; "
        "assert x.get(\"error_detail\", \"\\x07\\\\x80 bad sector\") == \"\\x07\\\\x80 bad sector\", x";
    for (const auto& file : {out, folder / "list.json"}) {
        EXPECT_TRUE(test_kit::shell_succeeds("python3 -c " + test_kit::shell_quoted(check) + " " +
                                             test_kit::shell_quoted(file.string()) + " " +
                                             test_kit::shell_quoted(stored_path)))
            << file;
    }
    const auto page = run({catalogue(), "export", "--format", "html"});
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_TRUE(box::is_utf8(page.out));
    EXPECT_NE(page.out.find(stored_path), std::string::npos);
    const auto csv = run({catalogue(), "export", "--format", "csv"});
    EXPECT_TRUE(box::is_utf8(csv.out));
}

// Each text cell that begins as a formula would reads back as text with a
// "'" before it; the numbers stay numbers; the file stays RFC 4180.
TEST_F(TagboxHostText, CsvCellsThatBeginAsFormulasAreWrittenAsText)
{
    const auto out = folder / "box.csv";
    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", out.string()}).status, 0);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import csv,sys; r=list(csv.DictReader(open(sys.argv[1], newline=\"\"))); "
        "d=[x for x in r if x[\"disk\"] == \"4\"]; "
        "assert [x[\"name\"] for x in d] == [\"\\x27-SUM\", \"\\x27+ONE\", \"\\x27@HOME\", \"\\x27\\x27QUOTE\"], d; "
        "assert d[0][\"disk_name\"] == \"\\x27=1+2\" and d[0][\"error_number\"] == \"57\", d; "
        "assert d[0][\"error_detail\"] == \"\\x07\\\\x80 bad sector\", d; "
        "assert r[0][\"disk_name\"] == \"TOOLS\" and r[0][\"bytes_free\"] == \"1024\"' " +
        test_kit::shell_quoted(out.string())));
}

// `export -o` onto what is no regular file writes into it and leaves it as
// it was; over a link it writes the link's target, which keeps its mode,
// and the link stays.
TEST_F(Tagbox, ExportWritesIntoAFifoOrADeviceAndRenamesOnlyOverARegularFile)
{
    const std::string tagbox = test_kit::built_program("tagbox").string();
    const std::string in_folder = "cd " + test_kit::shell_quoted(folder.path().string()) + " && ";
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(test_kit::shell_output(in_folder + "{ timeout 20 cat pipe > got & } ; " + test_kit::shell_quoted(tagbox) +
                                     " box.db export --format csv -o pipe; echo status $?; wait"),
              "status 0\n");
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO replaced";
    EXPECT_NE(test_kit::file_bytes(folder / "got").find("DBASE"), std::string::npos) << "through the FIFO";

    // The standard output named through /proc, appended to by the shell:
    // written at its end, the lines before it kept.
    test_kit::write_bytes(folder / "log", "old line\n");
    EXPECT_EQ(test_kit::shell_output(in_folder + test_kit::shell_quoted(tagbox) +
                                     " box.db export --format csv -o /proc/self/fd/1 >> log; echo status $?"),
              "status 0\n");
    const std::string log = test_kit::file_bytes(folder / "log");
    EXPECT_EQ(log.substr(0, 9), "old line\n");
    EXPECT_NE(log.find("DBASE"), std::string::npos);

    fs::create_directory(folder / "kept");
    test_kit::write_bytes(folder / "kept" / "box.csv", "old\n");
    ASSERT_EQ(::chmod((folder / "kept" / "box.csv").c_str(), 0640), 0);
    fs::create_symlink("kept/box.csv", folder / "link.csv");
    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", (folder / "link.csv").string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_NE(test_kit::file_bytes(folder / "kept" / "box.csv").find("DBASE"), std::string::npos);
    ASSERT_EQ(::lstat((folder / "kept" / "box.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U) << "through the link";
    ASSERT_EQ(run({catalogue(), "export", "--format", "json", "-o", (folder / "kept" / "box.csv").string()}).status, 0);
    ASSERT_EQ(::lstat((folder / "kept" / "box.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U) << "a regular file";
    EXPECT_EQ(test_kit::file_bytes(folder / "kept" / "box.csv").substr(0, 1), "[");
}

// Device nodes of the test's own, as copies of the system's null and full
// devices: written into and left as devices; a device that takes no byte
// fails the export.
TEST_F(Tagbox, ExportIntoACharacterDeviceWritesThroughItAndSaysWhenTheWriteFails)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes device nodes";
    }
    struct Case {
        std::string name;
        unsigned minor;
        int status;
        std::string err;
    };
    const std::vector<Case> cases{
        {"null", 3, 0, ""},
        {"full", 7, 1, "cannot write '" + (folder / "full").string() + "': No space left on device"},
    };
    for (const auto& c : cases) {
        const auto node = folder / c.name;
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, c.minor)), 0) << c.name;
        const auto ran = run({catalogue(), "export", "--format", "csv", "-o", node.string()});
        EXPECT_EQ(ran.status, c.status) << c.name;
        EXPECT_EQ(ran.err, c.err.empty() ? "" : "tagbox: " + c.err + "\n") << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(node.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << c.name << " replaced";
        EXPECT_EQ(info.st_rdev, makedev(1, c.minor)) << c.name;
    }
}

// Every command whose output cannot be written (the system's full device as
// the standard output, only read from here) ends with status 1 and says so.
TEST_F(Tagbox, OutputThatCannotBeWrittenIsAFailure)
{
    const std::string tagbox = test_kit::built_program("tagbox").string();
    for (const std::string words : {"box.db list", "box.db list --json", "box.db find '*.exe'", "box.db show 1",
                                    "box.db export --format csv", "--help", "--version"}) {
        const std::string command = "cd " + test_kit::shell_quoted(folder.path().string()) + " && " +
                                    test_kit::shell_quoted(tagbox) + " " + words + " 2>&1 >/dev/full; echo status $?";
        EXPECT_EQ(test_kit::shell_output(command), "tagbox: standard output: write failed\nstatus 1\n") << words;
    }
}

// `add` under a file-size limit that the catalogue's file reaches: the disks
// kept so far are told and stay whole, the rest are not half-kept.
TEST_F(Tagbox, AddStoppedByAFullDiskSaysHowManyItKeptAndLeavesTheCatalogueSound)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    std::vector<test_kit::FloppyFile> files;
    for (int i = 0; i < 100; ++i) {
        files.push_back({"FILE" + std::to_string(i) + ".DAT", "x"});
    }
    fs::create_directory(folder / "images");
    ASSERT_TRUE(test_kit::make_floppy(folder / "images" / "disk00.img", "1440", "MANY", files));
    constexpr int image_count = 30;
    for (int i = 1; i < image_count; ++i) {
        fs::copy_file(folder / "images" / "disk00.img",
                      folder / "images" / ("disk" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".img"));
    }
    const std::string tagbox = test_kit::built_program("tagbox").string();
    const std::string limited = "cd " + test_kit::shell_quoted(folder.path().string()) + " && prlimit --fsize=262144 " +
                                test_kit::shell_quoted(tagbox) + " new.db add images/ 2>&1; echo status $?";
    const std::string said = test_kit::shell_output(limited);
    std::smatch kept;
    ASSERT_TRUE(std::regex_search(said, kept,
                                  std::regex("tagbox: kept ([0-9]+) of 30 images; the rest were not added\n"
                                             "status 1\n$")))
        << said;
    const int count = std::stoi(kept[1]);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, image_count);
    const auto listed = run({(folder / "new.db").string(), "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), count) << listed.out;
    EXPECT_TRUE(
        test_kit::shell_succeeds("python3 -c 'import sqlite3,sys; assert sqlite3.connect(sys.argv[1]).execute(\"PRAGMA "
                                 "integrity_check\").fetchone()[0] == \"ok\"' " +
                                 test_kit::shell_quoted((folder / "new.db").string())));
}

}  // namespace

namespace {

// An image with folders added by tagbox: find looks into every folder and
// shows each match by its path with its disk; show gives the root as the
// label shows it, show --tree the whole disk with each file's SHA-256 kept.
TEST_F(Tagbox, FindLooksIntoEveryFolderAndShowTreeGivesTheWholeDisk)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    const auto image = folder / "games.img";
    ASSERT_TRUE(test_kit::make_floppy(image, "1440", "GAMES", {{"README.TXT", "abc"}}));
    const std::string mtools = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 ";
    const auto mtools_did = [](const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    };
    ASSERT_TRUE(mtools_did(mtools + "mmd -i " + test_kit::shell_quoted(image.string()) + " ::GAMES"));
    ASSERT_TRUE(mtools_did(mtools + "mmd -i " + test_kit::shell_quoted(image.string()) + " ::GAMES/DOOM"));
    test_kit::write_bytes(folder / "doom", "abc");
    ASSERT_TRUE(mtools_did(mtools + "mcopy -i " + test_kit::shell_quoted(image.string()) + " " +
                           test_kit::shell_quoted((folder / "doom").string()) + " ::GAMES/DOOM/DOOM.EXE"));
    ASSERT_EQ(run({catalogue(), "add", image.string()}).status, 0);

    const auto found = run({catalogue(), "find", "DOOM.EXE"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("games.img"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("GAMES\\DOOM\\DOOM.EXE"), std::string::npos) << found.out;
    EXPECT_NE(run({catalogue(), "find", "doom"}).out.find("GAMES\\DOOM\n"), std::string::npos);

    const auto root = run({catalogue(), "show", "4"});
    EXPECT_NE(root.out.find("README   TXT"), std::string::npos) << root.out;
    EXPECT_EQ(root.out.find("DOOM"), std::string::npos) << "the root alone, as the label";
    const auto tree = run({catalogue(), "show", "4", "--tree"});
    EXPECT_NE(tree.out.find("    <DIR>"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("GAMES\\DOOM\\DOOM.EXE\n"), std::string::npos) << tree.out;

    auto store = box_fixtures::open_file_store(catalogue());
    const auto disk = std::get<std::vector<box::StoredDisk>>(store->disks_called("4")).at(0);
    EXPECT_EQ(disk.record.tree_scope, box::TreeScope::whole);
    ASSERT_EQ(disk.record.tree.size(), 5u);
    EXPECT_EQ(disk.record.tree.back().path, "GAMES\\DOOM\\DOOM.EXE");
    EXPECT_EQ(disk.record.tree.back().sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Each export carries the paths: CSV one row a tree entry, JSON a tree
    // array, HTML a table of the whole disk.
    const auto csv = folder / "box.csv";
    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", csv.string()}).status, 0);
    EXPECT_TRUE(
        mtools_did("python3 -c 'import csv,sys; r=list(csv.DictReader(open(sys.argv[1], newline=\"\"))); "
                   "t=[x for x in r if x[\"disk\"] == \"4\"]; "
                   "assert [x[\"path\"] for x in t][-1] == \"GAMES\\\\DOOM\\\\DOOM.EXE\", t; "
                   "assert t[-1][\"name\"] == \"DOOM\" and t[-1][\"sha256\"].startswith(\"ba7816bf\"); "
                   "assert r[0][\"path\"] == \"DBASE.EXE\", r[0]' " +
                   test_kit::shell_quoted(csv.string())));
    const auto json = run({catalogue(), "export", "--format", "json"});
    EXPECT_NE(json.out.find("\"path\": \"GAMES\\\\DOOM\\\\DOOM.EXE\""), std::string::npos) << json.out;
    const auto html = run({catalogue(), "export", "--format", "html"});
    EXPECT_NE(html.out.find("<td>GAMES\\DOOM\\DOOM.EXE<td>"), std::string::npos);
}

}  // namespace

namespace {

// rescan reads again a disk whose image is still there and keeps its new
// tree in place of the old, the rest of its record as it was; a disk whose
// image is gone is left as it was, and the run says so and fails.
TEST_F(Tagbox, RescanReadsAgainTheDisksWhoseSourceIsStillThere)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    const auto mtools_did = [](const std::string& command) {
        return std::system(("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + command + " >/dev/null 2>&1").c_str()) == 0;
    };
    const auto image = folder / "later.img";
    ASSERT_TRUE(test_kit::make_floppy(image, "720", "LATER", {{"A.TXT", "a"}}));
    ASSERT_EQ(run({catalogue(), "add", image.string()}).status, 0);
    EXPECT_EQ(run({catalogue(), "find", "NEW.TXT"}).out, "");
    ASSERT_TRUE(mtools_did("mmd -i " + test_kit::shell_quoted(image.string()) + " ::DOCS"));
    test_kit::write_bytes(folder / "new", "new");
    ASSERT_TRUE(mtools_did("mcopy -i " + test_kit::shell_quoted(image.string()) + " " +
                           test_kit::shell_quoted((folder / "new").string()) + " ::DOCS/NEW.TXT"));

    const auto again = run({catalogue(), "rescan", "4"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "read 1 of 1 disks again\n");
    EXPECT_NE(run({catalogue(), "find", "NEW.TXT"}).out.find("DOCS\\NEW.TXT"), std::string::npos);
    auto store = box_fixtures::open_file_store(catalogue());
    const auto disk = std::get<std::vector<box::StoredDisk>>(store->disks_called("4")).at(0);
    EXPECT_EQ(disk.record.disk_name, "later.img");
    EXPECT_EQ(disk.record.entries.size(), 2u) << "the root entries as first recorded";
    EXPECT_EQ(disk.record.tree.size(), 4u);

    const auto gone = run({catalogue(), "rescan", "TOOLS"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "read 0 of 1 disks again\n");
    EXPECT_NE(gone.err.find("box/k1.img is not there"), std::string::npos) << gone.err;
    const auto tools = std::get<std::vector<box::StoredDisk>>(store->disks_called("TOOLS")).at(0);
    EXPECT_EQ(tools.record.tree_scope, box::TreeScope::none);
}

}  // namespace

namespace {

// The members of a ZIP made with zip on an image made with mtools: show
// --tree gives them under the archive's line, an inner archive's under
// that member; each export carries them with their archive (the CSV in its
// column, the JSON in a disk's members, the HTML page under the archive's
// row), and the disk's description.
TEST_F(Tagbox, ShowTreeAndTheExportsGiveTheMembersOfEachArchiveUnderIt)
{
    if (!test_kit::mtools_available() || std::system("command -v zip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "mtools or zip is not installed";
    }
    const auto work = folder / "zip";
    fs::create_directories(work / "docs");
    test_kit::write_bytes(work / "readme.txt", "abc");
    test_kit::write_bytes(work / "docs" / "note.txt", "hello");
    test_kit::write_bytes(work / "x.txt", "0123456789");
    test_kit::write_bytes(work / "file_id.diz", "Pack of 1994\r\n");
    const std::string in = "cd " + test_kit::shell_quoted(work.string()) + " && ";
    ASSERT_EQ(std::system((in + "zip -q inner.zip x.txt && zip -q -r pack.zip readme.txt docs file_id.diz && "
                                "zip -q -0 pack.zip inner.zip")
                              .c_str()),
              0);
    const auto image = folder / "zips.img";
    ASSERT_TRUE(test_kit::make_floppy(image, "1440", "ZIPS",
                                      {{"A.TXT", "a"}, {"PACK.ZIP", test_kit::file_bytes(work / "pack.zip")}}));
    ASSERT_EQ(run({catalogue(), "add", image.string()}).status, 0);

    const auto tree = run({catalogue(), "show", "4", "--tree"});
    EXPECT_EQ(tree.status, 0) << tree.err;
    const std::string figures = R"( +[0-9]+  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}        )";
    const std::regex listed("  PACK\\.ZIP\n" + figures + "  readme\\.txt\n    <DIR>  [^\n]*  docs\n" + figures +
                            "  docs/note\\.txt\n" + figures + "  file_id\\.diz\n" + figures + "  inner\\.zip\n" +
                            figures + "    x\\.txt\n(Note|$)");
    EXPECT_TRUE(std::regex_search(tree.out, listed)) << tree.out;
    EXPECT_NE(tree.out.find("Description\n  Pack of 1994\n"), std::string::npos) << tree.out;

    const auto csv = folder / "box.csv";
    ASSERT_EQ(run({catalogue(), "export", "--format", "csv", "-o", csv.string()}).status, 0);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import csv,sys; r=[x for x in csv.DictReader(open(sys.argv[1], newline=\"\")) "
        "if x[\"disk\"] == \"4\"]; "
        "m=[(x[\"archive\"], x[\"path\"], x[\"size\"]) for x in r if x[\"archive\"]]; "
        "assert (\"PACK.ZIP\", \"docs/note.txt\", \"5\") in m and (\"PACK.ZIP/inner.zip\", \"x.txt\", \"10\") in m, m; "
        "assert len(m) == 6 and [x[\"path\"] for x in r if not x[\"archive\"]][-2:] == [\"A.TXT\", \"PACK.ZIP\"], r; "
        "assert all(x[\"description\"] == \"Pack of 1994\\n\" for x in r)' " +
        test_kit::shell_quoted(csv.string())));
    const auto json = folder / "box.json";
    ASSERT_EQ(run({catalogue(), "export", "--format", "json", "-o", json.string()}).status, 0);
    EXPECT_TRUE(test_kit::shell_succeeds(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))[3]; m=d[\"members\"]; "
        "assert [x[\"path\"] for x in m] == [\"readme.txt\", \"docs\", \"docs/note.txt\", \"file_id.diz\", "
        "\"inner.zip\", \"x.txt\"], m; "
        "assert m[4][\"archive\"] == \"PACK.ZIP\" and m[4][\"inner_archive\"] == 1; "
        "assert m[5][\"archive\"] == \"PACK.ZIP/inner.zip\" and m[5][\"size\"] == 10; "
        "assert m[1][\"folder\"] == 1 and d[\"description\"] == \"Pack of 1994\\n\"' " +
        test_kit::shell_quoted(json.string())));
    const auto html = run({catalogue(), "export", "--format", "html"}).out;
    const auto archive_row = html.find("<td>PACK.ZIP<td>");
    ASSERT_NE(archive_row, std::string::npos) << html;
    EXPECT_NE(html.find("<tr class=\"member\"><td><td>&#8627; PACK.ZIP/readme.txt<td>3<td>", archive_row),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td>&#8627; &#8627; PACK.ZIP/inner.zip/x.txt<td>", archive_row), std::string::npos);
    EXPECT_NE(html.find("<pre class=\"description\">Pack of 1994\n</pre>"), std::string::npos);
}

// The archives the real archivers write, on a disk made with mtools, one in
// a folder and one in the root: tagbox add lists their members into the
// record, find finds each member by its name with its path in the archive
// and the archive's path on the disk, and find --text the description that
// an LZH at the root holds. A tool that is not installed leaves its archive
// out.
TEST_F(Tagbox, FindGivesEachMemberOfTheArchivesOnADiskWithItsArchive)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    struct Kind {
        const char* tool;
        const char* commands;  // run in the work folder, they leave `archive` there
        const char* archive;
        const char* folder;  // the folder on the disk it goes in, or "" for the root
        const char* member;  // a name to find, and what the line shows of it
        const char* shown;
    };
    const std::vector<Kind> kinds{
        {"zip", "zip -q -r T.ZIP SRC", "T.ZIP", "GAMES", "MAIN.C", "SRC/MAIN.C in GAMES\\T.ZIP"},
        {"lha", "lha aq T.LZH MANUAL.DOC FILE_ID.DIZ", "T.LZH", "", "MANUAL.DOC", "MANUAL.DOC in T.LZH"},
        {"arj", "arj a -y T.ARJ SETUP.EXE", "T.ARJ", "GAMES", "SETUP.EXE", "SETUP.EXE in GAMES\\T.ARJ"},
        {"arc", "arc a T.ARC ORDER.FRM", "T.ARC", "", "ORDER.FRM", "ORDER.FRM in T.ARC"},
    };
    const auto work = folder / "work";
    fs::create_directories(work / "SRC");
    test_kit::write_bytes(work / "SRC" / "MAIN.C", "int main(void) { return 0; }\n");
    test_kit::write_bytes(work / "MANUAL.DOC", std::string(2000, 'm'));
    test_kit::write_bytes(work / "FILE_ID.DIZ", "Tetris clone, shareware 1991\r\n");
    test_kit::write_bytes(work / "SETUP.EXE", std::string(3000, 's'));
    test_kit::write_bytes(work / "ORDER.FRM", "Send $10 to\r\n");
    const auto image = folder / "shareware.img";
    ASSERT_TRUE(test_kit::make_floppy(image, "1440", "SHARE", {{"README.TXT", "read me"}}));
    const std::string on_image = "MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 ";
    ASSERT_TRUE(test_kit::shell_succeeds(on_image + "mmd -i " + test_kit::shell_quoted(image.string()) + " ::GAMES"));
    std::vector<const Kind*> made;
    for (const auto& kind : kinds) {
        if (!test_kit::shell_succeeds(std::string("command -v ") + kind.tool + " >/dev/null")) {
            continue;
        }
        ASSERT_TRUE(test_kit::shell_succeeds("cd " + test_kit::shell_quoted(work.string()) + " && " + kind.commands +
                                             " >/dev/null 2>&1"))
            << kind.commands;
        ASSERT_TRUE(test_kit::shell_succeeds(on_image + "mcopy -i " + test_kit::shell_quoted(image.string()) + " " +
                                             test_kit::shell_quoted((work / kind.archive).string()) + " ::" +
                                             (*kind.folder ? std::string(kind.folder) + "/" : "") + kind.archive));
        made.push_back(&kind);
    }
    if (made.empty()) {
        GTEST_SKIP() << "none of zip, lha, arj and arc is installed";
    }
    const auto added = run({catalogue(), "add", image.string()});
    ASSERT_EQ(added.status, 0) << added.err;
    for (const Kind* kind : made) {
        SCOPED_TRACE(kind->tool);
        const auto found = run({catalogue(), "find", kind->member});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_NE(found.out.find("shareware.img"), std::string::npos) << found.out;
        EXPECT_NE(found.out.find(std::string(kind->shown) + "\n"), std::string::npos) << found.out;
    }
    if (std::find_if(made.begin(), made.end(), [](const Kind* k) { return std::string(k->tool) == "lha"; }) !=
        made.end()) {
        const auto described = run({catalogue(), "find", "--text", "tetris"});
        EXPECT_EQ(described.status, 0) << described.err;
        EXPECT_NE(described.out.find("description: Tetris clone, shareware 1991\n"), std::string::npos)
            << described.out;
    }
}

}  // namespace
