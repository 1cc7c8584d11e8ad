// Both programs as an operator meets them in a real terminal: the first run
// with its setup, a stack of floppies labelled in one run in each sort
// order (the image at the wired path swapped between labels, as floppies
// are), and the settings of one program used by the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_kit::file_bytes;
using test_kit::FloppyFile;
using test_kit::ProgramTerminal;

// The 13 columns of one entry in the lists: the name in 8, the extension in 5.
std::string entry(const std::string& name, const std::string& extension = "")
{
    // The name may have at most 8 characters and the extension at most 5: the subtraction is
    // unsigned, so a longer one would wrap to a huge count and std::string would throw. "MAIN" and
    // "C" become "MAIN", four spaces, "C", four spaces.
    return name + std::string(8 - name.size(), ' ') + extension + std::string(5 - extension.size(), ' ');
}

// Joins the padded entries into one screen row and cuts the blanks at its end, while those between
// entries stay and keep the columns in place.
std::string listing_row(const std::vector<std::string>& entries)
{
    std::string row;
    for (const auto& e : entries) {
        row += e;
    }
    // For an empty list find_last_not_of gives npos, npos + 1 wraps to 0, and the row stays empty,
    // which is what the floppy without files is expected to show.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Looks for each entry only after the end of the one before, so the names must come in the given
// order but other text may stand between them. An empty list is always in order.
bool in_order(const std::string& printed, const std::vector<std::string>& entries)
{
    std::size_t from = 0;
    for (const auto& e : entries) {
        std::string text = e;
        // Only the padding at the end goes; the gap between name and extension must be printed as
        // it is listed.
        text.erase(text.find_last_not_of(' ') + 1);
        from = printed.find(text, from);
        if (from == std::string::npos) {
            return false;
        }
        from += text.size();
    }
    return true;
}

class Desk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without these tools
        // reports skipped tests, not failed ones.
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
    }
    [[nodiscard]] fs::path at(const std::string& name) const { return folder.path() / name; }

    test_kit::TempFolder folder;
};

// ---- a stack of floppies in one run ---------------------------------------

struct Floppy {
    std::string volume;
    std::vector<FloppyFile> files;
    std::string disk_name;
};

// The disk names must differ, with none contained in another, because the test searches each label
// for the names of the other floppies. The volume name of the first floppy is listed as an entry
// of its own, so its four files make five entries.
const std::vector<Floppy>& floppy_stack()
{
    static const std::vector<Floppy> stack{
        {"WORK", {{"README.TXT", "hello"}, {"ZEBRA.BAS", "x"}, {"APPLE.DOC", "yy"}, {"MAIN.C", "int"}}, "FIRST FLOPPY"},
        {"", {{"LETTER.DOC", "l"}, {"BUDGET.WKS", "b"}, {"AUTOEXEC.BAT", "a"}, {"NOTES", "n"}}, "SECOND FLOPPY"},
        {"", {{"GAME.EXE", std::string(3000, 'g')}}, "THIRD FLOPPY"},
        {"", {}, "EMPTY FLOPPY"},
    };
    return stack;
}

struct StackCase {
    std::string program;
    std::string drive_option;  // where the images are wired
    std::string drive_answer;  // the setup's answer, in the case typed
    std::string printer_kind;
    std::string sort_order;
    // Indexed together with floppy_stack(), so it needs one list for each floppy there, an empty
    // one included.
    std::string format;
    // The entries of each floppy as listed, in the order of the sort.
    std::vector<std::vector<std::string>> listed;
    std::string order_text;  // of the sorted summary; empty for order D
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const StackCase& c, std::ostream* out)
{
    *out << c.program << " order " << c.sort_order << " on " << c.format << "K";
}

const std::vector<std::vector<std::string>> by_name{
    {entry("APPLE", "DOC"), entry("MAIN", "C"), entry("README", "TXT"), entry("WORK"), entry("ZEBRA", "BAS")},
    {entry("AUTOEXEC", "BAT"), entry("BUDGET", "WKS"), entry("LETTER", "DOC"), entry("NOTES")},
    {entry("GAME", "EXE")},
    {},
};
// A blank extension sorts before any other, so WORK and NOTES come first; then BAS, C, DOC, TXT on
// the first floppy.
const std::vector<std::vector<std::string>> by_extension{
    {entry("WORK"), entry("ZEBRA", "BAS"), entry("MAIN", "C"), entry("APPLE", "DOC"), entry("README", "TXT")},
    {entry("NOTES"), entry("AUTOEXEC", "BAT"), entry("LETTER", "DOC"), entry("BUDGET", "WKS")},
    {entry("GAME", "EXE")},
    {},
};
// The volume name first, then the files in the order floppy_stack() gives them.
const std::vector<std::vector<std::string>> unsorted{
    {entry("WORK"), entry("README", "TXT"), entry("ZEBRA", "BAS"), entry("APPLE", "DOC"), entry("MAIN", "C")},
    {entry("LETTER", "DOC"), entry("BUDGET", "WKS"), entry("AUTOEXEC", "BAT"), entry("NOTES")},
    {entry("GAME", "EXE")},
    {},
};

class FloppyStack : public Desk, public ::testing::WithParamInterface<StackCase> {};

TEST_P(FloppyStack, FirstRunSetsUpThenLabelsEveryFloppyInTheChosenOrder)
{
    const auto& c = GetParam();
    const auto& stack = floppy_stack();
    std::vector<std::string> bytes_free;
    // All images are made and measured before the program starts, so the expected free space does
    // not come from the program under test.
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const fs::path image = at("floppy" + std::to_string(i) + ".img");
        ASSERT_TRUE(test_kit::make_floppy(image, c.format, stack[i].volume, stack[i].files));
        bytes_free.push_back(test_kit::bytes_free(image));
        ASSERT_FALSE(bytes_free.back().empty());
    }

    ProgramTerminal t(
        test_kit::built_program(c.program).string() + " " + c.drive_option + " drive.img --printer labels.prn",
        folder.path());
    ASSERT_TRUE(t.setup("J SMITH", c.drive_answer, c.printer_kind));
    ASSERT_TRUE(t.choose_sort(c.sort_order));
    // The answers are stored in the case typed, and the sort order is not among them: the first
    // case gives "J SMITH","a","E" and a line end.
    EXPECT_EQ(file_bytes(at("DSET")), "\"J SMITH\",\"" + c.drive_answer + "\",\"" + c.printer_kind + "\"\r\n");
    EXPECT_TRUE(test_kit::temporaries_of(folder.path(), "DSET").empty());
    ASSERT_TRUE(t.shows_label_or_exit_prompt());

    const bool sorted = !c.order_text.empty();
    const std::string tail = c.program == "tagscrsl" ? " Bytes free." : " Bytes free";
    std::size_t printed_before = 0;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        SCOPED_TRACE(stack[i].disk_name);
        // The operator takes the last floppy out and puts the next one in.
        fs::rename(at("floppy" + std::to_string(i) + ".img"), at("drive.img"));
        // The rename has replaced the file at the wired path, so the program sees the new floppy
        // only if it opens that path again for this label; a file kept open would still show the
        // last one.
        ASSERT_TRUE(t.start_label());
        const auto rows = t.session().rows();
        const auto& entries = c.listed[i];
        const std::string count = std::to_string(entries.size());
        EXPECT_EQ(rows[0], listing_row(entries));
        if (entries.empty()) {
            EXPECT_EQ(rows[1], sorted ? "No files/programs on this disk" : "No files/programs on this disk.");
        } else if (sorted) {
            // With five entries by name the row reads " 5  files on this disk sorted by filename
            // ---  " and then the free bytes.
            EXPECT_EQ(rows[1], " " + count + "  files on this disk sorted" + c.order_text + " ---  " + bytes_free[i] +
                                   " bytes free");
        } else {
            EXPECT_EQ(rows[1], " " + count + " Files on this disk --- " + bytes_free[i] + " " + tail);
        }
        ASSERT_TRUE(t.name_disk(stack[i].disk_name));

        const std::string printed = file_bytes(at("labels.prn"));
        // Stops the test here, as substr below throws when its start lies past the end of the
        // text.
        ASSERT_GT(printed.size(), printed_before) << "nothing was printed";
        // The printer file grows through the run, so this label is what was added since the last:
        // with 400 bytes before and 900 now, it starts at byte 400.
        const std::string label = printed.substr(printed_before);
        printed_before = printed.size();
        EXPECT_NE(label.find(stack[i].disk_name + "\r\n"), std::string::npos);
        EXPECT_NE(label.find(bytes_free[i]), std::string::npos);
        EXPECT_NE(label.find("J SMITH\r\n"), std::string::npos);
        EXPECT_TRUE(in_order(label, entries)) << "the label does not hold the names in the order listed";
        for (std::size_t other = 0; other < stack.size(); ++other) {
            if (other != i) {
                EXPECT_EQ(label.find(stack[other].disk_name), std::string::npos) << "a label of another floppy";
            }
        }
    }
    EXPECT_TRUE(t.leave());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FloppyStack,
    ::testing::Values(StackCase{"tagscr21", "--drive-a", "a", "E", "N", "360", by_name, " by filename"},
                      StackCase{"tagscr21", "--drive-b", "B", "i", "x", "1200", by_extension, " by filename extension"},
                      StackCase{"tagscr21", "--drive-a", "A", "e", "D", "720", unsorted, ""},
                      StackCase{"tagscrsl", "--drive-b", "b", "I", "n", "1440", by_name, " by filename"},
                      StackCase{"tagscrsl", "--drive-a", "a", "E", "X", "720", by_extension, " by filename extension"},
                      StackCase{"tagscrsl", "--drive-b", "b", "e", "d", "2880", unsorted, ""}),
    [](const auto& test_info) {
        // Test names must be unique and hold only letters, digits and underscores; the first case
        // becomes tagscr21_N_360.
        return test_info.param.program + "_" + test_info.param.sort_order + "_" + test_info.param.format;
    });

// ---- the settings of one program used by the other -------------------------

struct CrossCase {
    std::string writer;
    std::string reader;
    std::string owner;  // as long as the writer takes it
    std::string drive_answer;
    std::string printer_kind;
    std::string list_mode;  // the list mode bytes of the printer kind
};

void PrintTo(const CrossCase& c, std::ostream* out)
{
    *out << c.writer << " to " << c.reader;
}

class SettingsAcrossPrograms : public Desk, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(SettingsAcrossPrograms, OneProgramsSetupIsTheOthersSettings)
{
    const auto& c = GetParam();
    ASSERT_TRUE(test_kit::make_floppy(at("drive.img"), "720", "", {{"PAYROLL.DAT", "p"}}));
    {
        // The block ends the writer's terminal before the reader starts in the same folder, where
        // DSET is all that passes between them.
        ProgramTerminal writer(test_kit::built_program(c.writer).string(), folder.path());
        ASSERT_TRUE(writer.setup(c.owner, c.drive_answer, c.printer_kind));
        ASSERT_TRUE(writer.choose_sort("D"));
        ASSERT_TRUE(writer.leave());
    }
    const std::string settings = "\"" + c.owner + "\",\"" + c.drive_answer + "\",\"" + c.printer_kind + "\"\r\n";
    ASSERT_EQ(file_bytes(at("DSET")), settings);

    // The image is wired to the drive named in the saved settings, whichever case the letter has,
    // since the reader is never asked for one.
    const std::string drive_option = c.drive_answer == "a" || c.drive_answer == "A" ? "--drive-a" : "--drive-b";
    ProgramTerminal reader(
        test_kit::built_program(c.reader).string() + " " + drive_option + " drive.img --printer labels.prn",
        folder.path());
    // Going past the setup makes the reader depend on the writer's file.
    ASSERT_TRUE(reader.skip_setup());
    ASSERT_TRUE(reader.choose_sort("D"));
    ASSERT_TRUE(reader.start_label());
    EXPECT_EQ(reader.session().rows()[0], listing_row({entry("PAYROLL", "DAT")}));
    ASSERT_TRUE(reader.name_disk("PAYROLL"));
    ASSERT_TRUE(reader.leave());

    EXPECT_EQ(file_bytes(at("DSET")), settings) << "reading changed the file";
    const std::string printed = file_bytes(at("labels.prn"));
    // The line end right after the name makes a name cut short fail. Both owners contain a comma,
    // so a reader that split the line at every comma would fail too.
    EXPECT_NE(printed.find(c.owner + "\r\n"), std::string::npos) << "the owner's name is printed whole";
    // Neither byte sequence contains the other, so a match tells the two printer kinds apart.
    EXPECT_NE(printed.find(c.list_mode), std::string::npos) << "the printer kind of the setup";
}

const std::string ibm_list_mode = "\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f";
// The length is given because the sequence holds a zero byte; without it the string would end
// there, after 7 of its 9 bytes.
const std::string epson_list_mode{"\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f", 9};

INSTANTIATE_TEST_SUITE_P(Both, SettingsAcrossPrograms,
                         ::testing::Values(
                             // 23 characters, more than the 3.5-inch program takes at its own setup.
                             CrossCase{"tagscr21", "tagscrsl", "SALES DEPT, 2ND FLOOR X", "b", "i", ibm_list_mode},
                             CrossCase{"tagscrsl", "tagscr21", "SMITH, J - ROOM 12", "A", "E", epson_list_mode}),
                         [](const auto& test_info) {
                             return test_info.param.writer + "_to_" + test_info.param.reader;
                         });

}  // namespace
