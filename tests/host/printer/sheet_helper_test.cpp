// Label sheets kept by the drawing helper (tagscr-draw --sheets), here into
// a picture: the helper places each label, draws the run's sheets and keeps
// LABELS.NXT in its folder; the port passes on its lines about the sheets
// and its faults, and keeps the labels of the sheet in hand for a new
// helper should one fail.
#include "host/printer/sheet_helper_port.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/host/printer/printer_test_folder.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/stream/sheet_places.hpp"

namespace {

using machine::DeviceFault;
using printer_test::file_text;
using test_kit::Disk;
using viewer::CommandSet;

constexpr auto time_out = std::chrono::seconds(30);

using printer_test::built_drawing_helper;
using printer_test::print_label;

std::string disk_35(const std::string& name)
{
    return test_kit::label_35(CommandSet::epson, Disk{.name = name});
}

// The file of page `page` (from 1) of a picture of PNG or SVG pages.
template <typename Case>
std::string page_name(const std::string& name, int page, const Case& c)
{
    return page == 1 ? name + c.extension : name + "-" + std::to_string(page) + c.extension;
}

std::vector<std::size_t> byte_counts(const std::vector<std::string>& pages)
{
    std::vector<std::size_t> counts;
    for (const auto& page : pages) {
        counts.push_back(page.size());
    }
    return counts;
}

std::string disk_525(const std::string& name)
{
    return test_kit::label_525(CommandSet::epson, Disk{.name = name});
}

class SheetHelperTest : public ::testing::Test {
protected:
    // Sheets of `stock` drawn into `picture`.
    std::unique_ptr<host::SheetHelperPort> port(const std::string& picture, std::optional<int> start = {},
                                                host::HelperLookup helper = built_drawing_helper,
                                                const std::string& stock = "letter-35")
    {
        host::SheetHelperSetup setup{{"-", "-o", picture}, stock, start, picture, folder.path(), {}, {}};
        return std::make_unique<host::SheetHelperPort>(std::move(setup), time_out, &notes, std::move(helper));
    }

    // The built helper started through a script that notes each helper's
    // process number in `pids`, then becomes the helper.
    host::HelperLookup noting_helper() { return noting_helper(folder); }
    static host::HelperLookup noting_helper(const printer_test::TestFolder& in)
    {
        const auto script = in / "noting-helper";
        test_kit::write_bytes(script, "#!/bin/sh\necho $$ >> '" + (in / "pids").string() + "'\nexec '" +
                                          built_drawing_helper()->string() + "' \"$@\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        return [script] { return std::optional(script); };
    }
    [[nodiscard]] std::vector<int> helper_pids() const { return helper_pids(folder); }
    [[nodiscard]] static std::vector<int> helper_pids(const printer_test::TestFolder& in)
    {
        std::vector<int> pids;
        std::istringstream lines(file_text(in / "pids"));
        for (int pid = 0; lines >> pid;) {
            pids.push_back(pid);
        }
        return pids;
    }
    [[nodiscard]] std::string sheet_text() const
    {
        return test_kit::shell_output("pdftotext -layout '" + (folder / "sheets.pdf").string() + "' - 2>/dev/null");
    }

    [[nodiscard]] std::string pages() const
    {
        return test_kit::shell_output("pdfinfo '" + (folder / "sheets.pdf").string() + "' | grep Pages:");
    }

    printer_test::TestFolder folder;
    host::SheetNotes notes;
};

TEST_F(SheetHelperTest, APictureOnSheetsShowsEachSheetOfTheRunAndTheNextRunGoesOn)
{
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    }
    {
        const auto printer = port("sheets.pdf", 8);
        ASSERT_EQ(print_label(*printer, disk_35("FIRST")), DeviceFault::none) << printer->fault_detail();
        EXPECT_EQ(pages(), "Pages:           1\n") << "drawn after the first label";
        ASSERT_EQ(print_label(*printer, disk_35("SECOND")), DeviceFault::none);
        EXPECT_EQ(notes.sent, std::vector<std::string>{"sheet 1 of letter-35: places 8-9 to sheets.pdf"})
            << "the full sheet is told at once";
        ASSERT_EQ(print_label(*printer, disk_35("THIRD")), DeviceFault::none);
        EXPECT_EQ(pages(), "Pages:           2\n");
    }
    EXPECT_EQ(notes.sent.back(), "sheet 2 of letter-35: place 1 to sheets.pdf");
    EXPECT_EQ(file_text(folder / "LABELS.NXT"), "\"sheets.pdf\",\"letter-35\",\"2\",\"2\"\r\n");
    const auto text = sheet_text();
    EXPECT_LT(text.find("SECOND"), text.find("THIRD"));

    // Without --start the next run goes on where LABELS.NXT says.
    notes = {};
    {
        const auto printer = port("sheets.pdf");
        ASSERT_EQ(print_label(*printer, disk_35("FOURTH")), DeviceFault::none);
    }
    EXPECT_EQ(notes.sent, std::vector<std::string>{"sheet 2 of letter-35: place 2 to sheets.pdf"});
}

// A later run into the picture keeps the sheets of the runs before, as a
// printer's output tray would: the picture shows every sheet of its kept
// stream, and the sheet the run goes on with holds the earlier labels too.
TEST_F(SheetHelperTest, ALaterRunKeepsTheSheetsOfTheRunsBefore)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    std::string kept;
    {
        const auto printer = port("sheets.pdf");
        for (int n = 1; n <= 11; ++n) {
            const auto label = disk_35("EARLY" + std::to_string(n));
            ASSERT_EQ(print_label(*printer, label), DeviceFault::none) << printer->fault_detail();
            kept += label;
        }
    }
    ASSERT_EQ(pages(), "Pages:           2\n");
    test_kit::write_bytes(folder / "sheets.pdf.prn", kept);
    {
        host::SheetHelperSetup setup{{"-", "-o", "sheets.pdf"}, "letter-35", {}, "sheets.pdf", folder.path(), {}, {}};
        setup.draws_finished_sheets = true;
        setup.earlier_stream_bytes = kept.size();
        const auto printer =
            std::make_unique<host::SheetHelperPort>(std::move(setup), time_out, &notes, built_drawing_helper);
        ASSERT_EQ(print_label(*printer, disk_35("LATER")), DeviceFault::none) << printer->fault_detail();
        EXPECT_EQ(pages(), "Pages:           2\n") << "after the later run's first label";
    }
    EXPECT_EQ(pages(), "Pages:           2\n");
    const auto words = test_kit::words_of(folder / "sheets.pdf");
    const auto page_of = [&](const std::string& text) {
        for (const auto& word : words) {
            if (word.text == text) {
                return word.page;
            }
        }
        return 0;
    };
    EXPECT_EQ(page_of("EARLY1"), 1);
    EXPECT_EQ(page_of("EARLY9"), 1);
    EXPECT_EQ(page_of("EARLY10"), 2);
    EXPECT_EQ(page_of("EARLY11"), 2);
    EXPECT_EQ(page_of("LATER"), 2);
}

// --keep-offset keeps the destination's --offset in LABELS.NXT, on a line
// that an older version reads as a mark of a stock never named; a run
// without --offset draws with it, and --offset 0,0 takes it away.
TEST_F(SheetHelperTest, AKeptOffsetIsUsedUntilOffsetZeroPutsItBack)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const auto run = [&](const std::string& picture, const std::string& title, std::vector<std::string> drawing) {
        host::SheetHelperSetup setup{{"-", "-o", picture}, "letter-35", 1, "dest", folder.path(), {}, drawing};
        {
            const auto printer =
                std::make_unique<host::SheetHelperPort>(std::move(setup), time_out, &notes, built_drawing_helper);
            EXPECT_EQ(print_label(*printer, disk_35(title)), DeviceFault::none) << printer->fault_detail();
        }
        for (const auto& word : test_kit::words_of(folder / picture)) {
            if (word.text == title) {
                return word.x_min;
            }
        }
        ADD_FAILURE() << title << " not drawn";
        return 0.0;
    };
    const double kept = run("one.pdf", "ONE", {"--offset", "2mm,0", "--keep-offset"});
    const std::string file = file_text(folder / "LABELS.NXT");
    EXPECT_NE(file.find("\"dest\",\"--offset 2mm,0\",\"1\",\"1\"\r\n"), std::string::npos) << file;
    const auto lines = viewer::parse_next_places(file);
    ASSERT_TRUE(lines.has_value()) << "the older reading of the file";
    EXPECT_TRUE(viewer::mark_for(*lines, "dest", "letter-35").has_value());
    EXPECT_NEAR(run("two.pdf", "TWO", {}), kept, 0.01) << "drawn with the kept offset";
    const double back = run("three.pdf", "THREE", {"--offset", "0,0"});
    EXPECT_NEAR(back, kept - 2 / 25.4 * 72, 0.01);
    EXPECT_EQ(file_text(folder / "LABELS.NXT").find("--offset"), std::string::npos);
    EXPECT_NEAR(run("four.pdf", "FOUR", {}), back, 0.01) << "no offset kept any more";
}

TEST_F(SheetHelperTest, AHelperThatIsMissingOrFailsIsAFaultWithItsDetail)
{
    const auto missing = port("sheets.pdf", {}, [] { return std::optional<std::filesystem::path>(); });
    EXPECT_EQ(print_label(*missing, disk_35("X")), DeviceFault::unknown_unit);
    EXPECT_EQ(missing->fault_detail(), "no tagscr-draw in ../libexec/disk-tagscriber or beside the program");

    // A picture that cannot be written: the helper answers with the fault.
    std::filesystem::create_directory(folder / "taken.pdf");
    const auto refused = port("taken.pdf");
    EXPECT_EQ(print_label(*refused, disk_35("X")), DeviceFault::write_fault);
    EXPECT_NE(refused->fault_detail().find("taken.pdf"), std::string::npos) << refused->fault_detail();
}

// A helper killed (kill -9) while it holds the sheet: the port hands the
// labels of the sheet in hand to a new helper at once, which puts them on
// the places they had; nothing is lost, nothing printed twice, and
// LABELS.NXT ends where the labels do.
TEST_F(SheetHelperTest, AKilledHelperLosesNoLabelOfTheSheetInHand)
{
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    }
    const struct {
        const char* what;
        std::vector<int> kill_after;  // labels after which the newest helper is killed
    } cases[] = {
        {"after the first", {1}},
        {"after the second", {2}},
        {"twice", {1, 3}},
        {"after the last, before the run ends", {4}},
    };
    const std::vector<std::string> names{"ALPHA", "BRAVO", "CHARLIE", "DELTA"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"LABELS.NXT", "pids", "sheets.pdf", "sheets.pdf.prn"}) {
            std::filesystem::remove(folder / file);
        }
        notes = {};
        {
            const auto printer = port("sheets.pdf", 3, noting_helper());
            for (std::size_t label = 0; label < names.size(); ++label) {
                ASSERT_EQ(print_label(*printer, disk_35(names[label])), DeviceFault::none) << printer->fault_detail();
                if (std::find(c.kill_after.begin(), c.kill_after.end(), static_cast<int>(label + 1)) !=
                    c.kill_after.end()) {
                    ::kill(helper_pids().back(), SIGKILL);
                }
            }
        }
        EXPECT_EQ(notes.sent, std::vector<std::string>{"sheet 1 of letter-35: places 3-6 to sheets.pdf"});
        EXPECT_TRUE(notes.not_sent.empty()) << testing::PrintToString(notes.not_sent);
        EXPECT_EQ(file_text(folder / "LABELS.NXT"), "\"sheets.pdf\",\"letter-35\",\"7\",\"1\"\r\n");
        const auto text = sheet_text();
        std::size_t at = 0;
        for (const auto& name : names) {
            const auto found = text.find(name, at);
            EXPECT_NE(found, std::string::npos) << name << " in\n" << text;
            EXPECT_EQ(text.find(name, found + 1), std::string::npos) << name << " twice in\n" << text;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(test_kit::shell_output("pdfinfo '" + (folder / "sheets.pdf").string() + "' | grep Pages:"),
                  "Pages:           1\n");
    }
}

// A helper killed (kill -9) once it has finished a sheet, and again with
// a label in hand after it: the new helper carries on the picture that its
// predecessor wrote. Every sheet finished before stays, every label is on
// the paper once, and the lines about the sheets and the picture are those
// of a run in which no helper was killed.
TEST_F(SheetHelperTest, AKilledHelperKeepsTheSheetsItFinished)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const std::string templates = std::string(TAGSCR_SOURCE_DIR) + "/tests/data/label_templates.xml";
    const struct {
        const char* what;
        std::string extension;
        std::string stock;
        std::vector<std::string> drawing;
        int start;
        std::string (*label)(const std::string& name);
    } cases[] = {
        {"PDF on a sheet", ".pdf", "letter-35", {}, 8, disk_35},
        {"PNG on a sheet", ".png", "letter-35", {}, 8, disk_35},
        {"SVG on a sheet", ".svg", "letter-35", {}, 8, disk_35},
        {"PDF on a roll", ".pdf", "Testco R-525", {"--stock-file", templates}, 1, disk_525},
        {"PNG on a roll", ".png", "Testco R-525", {"--stock-file", templates}, 1, disk_525},
        // The second disk's two labels do not fit the last place: the first
        // sheet goes out with one label.
        {"PDF, a sheet sent before it was full",
         ".pdf",
         "letter-525",
         {},
         11,
         [](const std::string& name) {
             return test_kit::label_525(CommandSet::epson, Disk{.name = name, .entries = name == "BRAVO" ? 60 : 7});
         }},
    };
    const std::vector<std::string> names{"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
    const std::vector<int> kill_after{2, 3};  // the second label finishes the first sheet
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const printer_test::TestFolder run;
        // Each page of the picture: NAME.EXT, NAME-2.EXT, ... (one PDF).
        const auto pages_of = [&](const std::string& name) {
            std::vector<std::string> pages;
            if (c.extension == ".pdf") {
                const std::string text = test_kit::pages_as_text(run / (name + c.extension));
                for (std::size_t at = 0, end = 0; (end = text.find("</page>", at)) != std::string::npos; at = end + 7) {
                    pages.push_back(text.substr(at, end + 7 - at));
                }
            }
            for (int page = 1; c.extension != ".pdf" && std::filesystem::exists(run / page_name(name, page, c));
                 ++page) {
                // cairo numbers an SVG's surfaces by the order they were made in the process
                static const std::regex surface_number("surface[0-9]+");
                pages.push_back(
                    std::regex_replace(file_text(run / page_name(name, page, c)), surface_number, "surface"));
            }
            return pages;
        };
        const auto print_run = [&](const std::string& name, bool killing) {
            const std::string picture = name + c.extension;
            host::SheetHelperSetup setup{{"-", "-o", picture}, c.stock, c.start, picture, run.path(), {}, c.drawing};
            setup.draws_finished_sheets = true;
            host::SheetNotes told;
            {
                host::SheetHelperPort printer(std::move(setup), time_out, &told, noting_helper(run));
                for (std::size_t label = 0; label < names.size(); ++label) {
                    EXPECT_EQ(print_label(printer, c.label(names[label])), DeviceFault::none) << printer.fault_detail();
                    if (killing && std::find(kill_after.begin(), kill_after.end(), static_cast<int>(label + 1)) !=
                                       kill_after.end()) {
                        ::kill(helper_pids(run).back(), SIGKILL);
                    }
                }
            }
            EXPECT_TRUE(told.not_sent.empty()) << testing::PrintToString(told.not_sent);
            for (auto& line : told.sent) {
                line = line.substr(0, line.rfind(' '));  // without the destination
            }
            return told.sent;
        };
        const auto clean = print_run("clean", false);
        const auto killed = print_run("sheets", true);
        EXPECT_EQ(helper_pids(run).size(), 4U) << "the clean run's helper and three in the other";
        EXPECT_EQ(killed, clean);
        ASSERT_GE(clean.size(), 2U);
        const auto pages = pages_of("sheets");
        EXPECT_EQ(pages.size(), clean.size()) << "a page for each sheet told";
        const auto clean_pages = pages_of("clean");
        EXPECT_TRUE(pages == clean_pages)
            << "the pages differ from those of the clean run, of " << testing::PrintToString(byte_counts(pages))
            << " and " << testing::PrintToString(byte_counts(clean_pages)) << " bytes";
        if (c.extension == ".pdf") {
            // Each title as often as in the clean run: once a label, a disk's second label too.
            const auto titles = [&](const std::string& name, const std::string& title) {
                const auto text = test_kit::shell_output("pdftotext -layout '" + (run / (name + ".pdf")).string() +
                                                         "' - 2>/dev/null");
                int count = 0;
                for (auto at = text.find(title); at != std::string::npos; at = text.find(title, at + 1)) {
                    ++count;
                }
                return count;
            };
            for (const auto& name : names) {
                EXPECT_GE(titles("sheets", name), 1) << name;
                EXPECT_EQ(titles("sheets", name), titles("clean", name)) << name;
            }
        }
    }
}

// The lines about labels whose print runs past their edges come once for
// each such label, numbered in the run, however often the helper was
// killed and the labels in hand given to a new one.
TEST_F(SheetHelperTest, AKilledHelperTellsOfEachLabelPastItsEdgesOnce)
{
    const struct {
        const char* what;
        int start;
        bool draws_finished_sheets;
    } cases[] = {
        {"all on the sheet in hand", 3, true},
        {"after a sheet drawn again", 8, true},
        {"after a sheet that went out", 8, false},
    };
    const std::string long_name(36, 'T');
    const std::vector<std::string> names{"ALPHA", "BRAVO", long_name, "DELTA", long_name};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const printer_test::TestFolder run;
        host::SheetHelperSetup setup{{"-", "-o", "sheets.pdf"}, "letter-35", c.start, "sheets.pdf", run.path(), {}, {}};
        setup.draws_finished_sheets = c.draws_finished_sheets;
        host::SheetNotes told;
        {
            host::SheetHelperPort printer(std::move(setup), time_out, &told, noting_helper(run));
            for (std::size_t label = 0; label < names.size(); ++label) {
                EXPECT_EQ(print_label(printer, disk_35(names[label])), DeviceFault::none) << printer.fault_detail();
                if (label == 2) {
                    ::kill(helper_pids(run).back(), SIGKILL);
                }
            }
        }
        EXPECT_EQ(helper_pids(run).size(), 2U);
        EXPECT_EQ(told.about_labels,
                  (std::vector<std::string>{"label 3: title runs 0.95 in past the label's right edge",
                                            "label 5: title runs 0.95 in past the label's right edge"}));
    }
}

// The sheet in hand of a helper that falls silent at the end of the run is
// handed to one more helper, so that its labels are not lost: the end waits
// out one time-out for each, and no more, however long they would sleep.
TEST_F(SheetHelperTest, AHelperSilentAtTheEndOfTheRunIsStoppedWithinOneTimeOutAndItsSuccessorWithinAnother)
{
    // It answers for each label at once, then takes nothing and says nothing.
    const auto helper = folder / "helper";
    std::ofstream(helper) << "#!/bin/sh\necho $$ >> '" << (folder / "pids").string() << "'\necho ok\nexec sleep 60\n";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    const auto the_end = [&] {
        host::SheetHelperSetup setup{{"-", "-o", "sheets.pdf"}, "letter-35", {}, "sheets.pdf", folder.path(), {}, {}};
        const auto printer = std::make_unique<host::SheetHelperPort>(std::move(setup), std::chrono::seconds(1), &notes,
                                                                     [&] { return std::optional(helper); });
        EXPECT_EQ(print_label(*printer, disk_35("ONLY")), DeviceFault::none) << printer->fault_detail();
        return std::chrono::steady_clock::now();
    }();
    const auto taken = std::chrono::steady_clock::now() - the_end;
    EXPECT_LT(taken, std::chrono::milliseconds(2600))
        << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms";
    EXPECT_EQ(helper_pids().size(), 2U) << "the silent helper and the one that got its sheet";
}

}  // namespace
