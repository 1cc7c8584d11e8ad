// A whole label run of each built program in a real terminal: setup, a disk
// image made with mtools, a name, and the label in the printer file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/dos_attributes.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/paper_units.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace {

using test_kit::file_bytes;
using test_kit::shell_output;

// The letters go to the program as typed, and the cases mix upper and lower case. The test
// compares sort_order with a capital "D" alone, so a case with "d" would be checked against the
// sorted screen.
struct RunCase {
    std::string program;
    std::string format;  // mformat -f
    std::string printer_kind;
    std::string sort_order;
};

class LabelInTerminal : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running. The shell's command -v prints
        // nothing for a missing tool, so an empty answer means no mformat.
        if (!test_kit::tmux_available() || shell_output("command -v mformat").empty()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
    }
    // GoogleTest builds a new fixture object per test, so each case starts in its own folder. The
    // program runs there too, which is why disk.img and labels.prn can be given as bare names.
    test_kit::TempFolder folder;
};

TEST_P(LabelInTerminal, SetupCatalogueNameAndLabel)
{
    const auto& c = GetParam();
    const std::string image = (folder.path() / "disk.img").string();
    // The files are copied in the order README, ZEBRA, APPLE, which is not alphabetical, so
    // directory order and name order give different screens. The steps are joined with &&, so a
    // failure in one of them makes the exit status nonzero and stops the test below.
    const std::string make = "cd '" + folder.path().string() + "' && mformat -C -i disk.img -f " + c.format +
                             " -v WORK :: && printf 'hello' > README.TXT && printf 'x' > ZEBRA.BAS && "
                             "printf 'yy' > APPLE.DOC && mcopy -i disk.img README.TXT ZEBRA.BAS APPLE.DOC :: && "
                             "rm README.TXT ZEBRA.BAS APPLE.DOC";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // The expected figure is read from the image itself, so the cases need no number per format.
    // It must not be empty: searching the printout for an empty string would succeed whatever was
    // printed.
    const std::string bytes_free = test_kit::bytes_free(image);
    ASSERT_FALSE(bytes_free.empty());

    const std::string program = test_kit::built_program(c.program).string();
    test_kit::ProgramTerminal t(program + " --drive-a disk.img --printer labels.prn", folder.path());
    auto& session = t.session();
    ASSERT_TRUE(t.setup("J SMITH", "a", c.printer_kind));
    ASSERT_TRUE(t.choose_sort(c.sort_order));
    ASSERT_TRUE(t.start_label());

    const auto rows = session.rows();
    // The volume label WORK is counted and listed like a file, hence 4 for three files. It leads
    // in directory order, and by name it falls between README and ZEBRA.
    if (c.sort_order == "D") {
        EXPECT_EQ(rows[0], "WORK         README  TXT  ZEBRA   BAS  APPLE   DOC");
        EXPECT_EQ(rows[1],
                  " 4 Files on this disk --- " + bytes_free + "  Bytes free" + (c.program == "tagscrsl" ? "." : ""));
    } else {
        EXPECT_EQ(rows[0], "APPLE   DOC  README  TXT  WORK         ZEBRA   BAS");
        EXPECT_EQ(rows[1], " 4  files on this disk sorted by filename ---  " + bytes_free + " bytes free");
    }
    ASSERT_TRUE(t.name_disk("MY WORK DISK"));
    // The printer file is read after the program has ended with status 0, so what it wrote at exit
    // is included.
    session.keys("E");
    EXPECT_EQ(session.wait_for_exit(), 0);

    const std::string printed = file_bytes(folder.path() / "labels.prn");
    EXPECT_NE(printed.find("MY WORK DISK\r\n"), std::string::npos);
    EXPECT_NE(printed.find("Lib"), std::string::npos);
    EXPECT_NE(printed.find("J SMITH\r\n"), std::string::npos);
    EXPECT_NE(printed.find(bytes_free), std::string::npos);
    // Five names to a line on the 5.25-inch label, three with a blank after
    // each on the 3.5-inch one.
    const std::string gap = c.program == "tagscrsl" ? " " : "";
    // An entry takes 13 characters: 8 for the name, 3 for the extension and 2 blanks. With the gap
    // of tagscrsl the second name starts at column 14 instead of 13.
    const std::string first_two =
        c.sort_order == "D" ? "WORK         " + gap + "README  TXT  " : "APPLE   DOC  " + gap + "README  TXT  ";
    EXPECT_NE(printed.find(first_two), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Runs, LabelInTerminal,
                         ::testing::Values(RunCase{"tagscr21", "360", "E", "N"}, RunCase{"tagscr21", "1200", "I", "D"},
                                           RunCase{"tagscrsl", "720", "i", "n"}, RunCase{"tagscrsl", "1440", "e", "D"}),
                         [](const auto& test_info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and needs them to be unique. The first case becomes
                             // tagscr21_360K_EN.
                             const RunCase& c = test_info.param;
                             return c.program + "_" + c.format + "K_" + c.printer_kind + c.sort_order;
                         });

// A DSET edited by hand to name drive C, which this machine does not have:
// the first search fails at once, so the catalogue is empty and the label
// has an empty name area, with nothing free.
struct NoDriveCase {
    std::string program;
    std::string sort_order;
    std::string no_entries;    // row 2
    std::string rule;          // one rule line of the label
    // Counts blank lines, not line ends; the test adds one more line end for the upper rule.
    int name_lines;            // the blank name area between the rules
    std::string closing_free;  // the closing line's bytes free
};

class NoSuchDriveInTerminal : public ::testing::TestWithParam<NoDriveCase> {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }
    test_kit::TempFolder folder;
};

TEST_P(NoSuchDriveInTerminal, GivesTheEmptyCatalogueAndAnEmptyLabel)
{
    const auto& c = GetParam();
    // The three fields are owner, drive and printer kind, the answers that setup would otherwise
    // ask for. Writing the file before the program starts is what lets skip_setup go straight on
    // to the sort question.
    test_kit::write_bytes(folder.path() / "DSET", "\"J SMITH\",\"C\",\"E\"\r\n");
    const std::string program = test_kit::built_program(c.program).string();
    // A and B are both mapped to the run folder, so C is the one drive in play without a mapping.
    test_kit::ProgramTerminal t(program + " --drive-a . --drive-b . --printer labels.prn", folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort(c.sort_order));
    ASSERT_TRUE(t.start_label());
    const auto rows = t.session().rows();
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], c.no_entries);
    ASSERT_TRUE(t.name_disk("NO SUCH DRIVE"));
    EXPECT_TRUE(t.leave());

    const std::string printed = file_bytes(folder.path() / "labels.prn");
    std::string name_area;
    // The loop runs name_lines + 1 times because the first line end closes the upper rule. With 11
    // name lines that makes 12 line ends: one after the rule and 11 blank lines.
    for (int i = 0; i <= c.name_lines; ++i) {
        name_area += "\r\n";
    }
    EXPECT_NE(printed.find("NO SUCH DRIVE\r\n"), std::string::npos);
    // The two rules must be exactly this far apart, so a stray name or a missing blank line
    // between them makes the search fail.
    EXPECT_NE(printed.find(c.rule + name_area + c.rule + "\r\n"), std::string::npos) << "no names on the label";
    EXPECT_NE(printed.find(c.closing_free), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, NoSuchDriveInTerminal,
                         ::testing::Values(NoDriveCase{"tagscr21", "D", "No files/programs on this disk.",
                                                       std::string(63, '-'), 11,
                                                       "   0 Bytes Free    Library of J SMITH\r\n"},
                                           NoDriveCase{"tagscrsl", "N", "No files/programs on this disk",
                                                       std::string(39, '-'), 30, " 0 Free Lib. of J SMITH\r\n"}),
                         [](const auto& test_info) { return test_info.param.program; });

// A damaged disk whose names hold control bytes: the screen and the label
// show them as "?", and the sort follows the bytes themselves (01h and 02h
// before "#", though "?" would come after it).
TEST(DamagedNamesInTerminal, SortByTheirBytesAndShowAsQuestionMarks)
{
    // A plain TEST has no fixture to do the skipping, so the check stands in the body.
    if (!test_kit::tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    test_kit::TempFolder folder;
    // Names are given as 11 bytes, 8 and 3, padded with blanks. They are added in the reverse of
    // their byte order, so an unsorted listing would also fail. The "\x01" is a literal of its own
    // because C and D are hex digits and would otherwise be read as part of the escape.
    test_kit::write_file((folder.path() / "damaged.img").string(),
                         test_kit::FatImageBuilder(test_kit::floppy_format("360K"))
                             .add("#AB     TXT", machine::attribute::archive, 10)
                             .add("\x02X      T\x1bT", machine::attribute::archive, 10)
                             .add("\x01"
                                  "CD     TXT",
                                  machine::attribute::archive, 10)
                             .build());
    test_kit::write_bytes(folder.path() / "DSET", "\"J SMITH\",\"A\",\"E\"\r\n");
    const std::string program = test_kit::built_program("tagscr21").string();
    test_kit::ProgramTerminal t(program + " --drive-a damaged.img --printer labels.prn", folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("N"));
    ASSERT_TRUE(t.start_label());
    // Sorting by the shown text would put #AB first, since "#" is 23h and "?" is 3Fh.
    EXPECT_EQ(t.session().rows()[0], "?CD     TXT  ?X      T?T  #AB     TXT");
    ASSERT_TRUE(t.name_disk("DAMAGED"));
    EXPECT_TRUE(t.leave());
    EXPECT_NE(file_bytes(folder.path() / "labels.prn").find("?CD     TXT  ?X      T?T  #AB     TXT  \r\n"),
              std::string::npos);
}

// A run of 36 labels of each program and printer kind, disks of one label
// and (tagscr21) of two taking turns in the drive: read back as the printer
// moves the paper, every title stands at its label's place on the stock and
// the strip has moved by 36 pitches exactly.
struct StripCase {
    std::string program;
    std::string printer_kind;
    // A count of -1 adds no files, because the loop that fills the image does not run; that empty
    // disk still counts as one label.
    std::vector<int> disks;  // entries of the disks that take turns
    int pitch;               // in 1/72 inch
};

class StripInTerminal : public ::testing::TestWithParam<StripCase> {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    // Overwrites disk.img while the program is running, which stands for changing the disk in the
    // drive.
    void put_disk_in_the_drive(int entries) const
    {
        test_kit::FatImageBuilder image(test_kit::floppy_format("360K"));
        for (int i = 0; i < entries; ++i) {
            // Adding 1000 and dropping the first digit pads the number to three places: 7 gives
            // 1007, then FILE007. Names stay distinct up to 1000 entries.
            image.add("FILE" + std::to_string(1000 + i).substr(1) + " TXT", machine::attribute::archive, 10);
        }
        test_kit::write_file((folder.path() / "disk.img").string(), image.build());
    }

    test_kit::TempFolder folder;
};

TEST_P(StripInTerminal, ThirtySixLabelsMoveThePaperByThirtySixPitches)
{
    const auto& c = GetParam();
    constexpr int run_of_labels = 36;
    test_kit::write_bytes(folder.path() / "DSET", "\"J SMITH\",\"A\",\"" + c.printer_kind + "\"\r\n");
    // The image has to exist before the program is started on it; the first pass of the loop
    // writes the same disk again.
    put_disk_in_the_drive(c.disks.front());
    const std::string program = test_kit::built_program(c.program).string();
    test_kit::ProgramTerminal t(program + " --drive-a disk.img --printer labels.prn", folder.path());
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("D"));
    int labels = 0;
    // The loop counts labels, not disks. One round of {7, 60, 110, -1} on tagscr21 gives 1 + 2 + 2
    // + 1 = 6 labels, so six rounds make 36; {7, 100, -1} on tagscrsl gives 3, so twelve rounds
    // do.
    for (std::size_t disk = 0; labels < run_of_labels; ++disk) {
        const int entries = c.disks[disk % c.disks.size()];
        put_disk_in_the_drive(entries);
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk("DISK " + std::to_string(labels + 1)));
        // A tagscr21 label holds 11 lines of five names, 55 in all, so 60 and 110 entries take two
        // labels. The title number is that of the disk's first label, so titles skip a number
        // after such a disk.
        labels += c.program == "tagscr21" && entries > 55 ? 2 : 1;
    }
    // A two-label disk begun at 35 would overshoot to 37. New disk counts must still add up to 36
    // exactly.
    ASSERT_EQ(labels, run_of_labels);
    EXPECT_TRUE(t.leave());

    const auto set = c.printer_kind == "I" ? viewer::CommandSet::ibm : viewer::CommandSet::epson;
    const std::string printed = file_bytes(folder.path() / "labels.prn");
    const std::vector<std::uint8_t> stream(printed.begin(), printed.end());
    viewer::StreamInterpreter printer(set);
    printer.feed(stream);
    printer.finish();
    const std::int64_t pitch = c.pitch * viewer::steps_per_72nd;
    // At a pitch of 108 the strip must have moved 36 × 108 = 3888 units of 1/72 inch, or 54
    // inches. The comparison is exact, so a small error per label shows up in the total.
    EXPECT_EQ(printer.state().paper, run_of_labels * pitch);
    const auto found = viewer::split_labels(viewer::interpret(set, stream));
    ASSERT_EQ(found.size(), static_cast<std::size_t>(run_of_labels));
    // Checks the start of the labels one by one, counted from 0 at the top of the strip. Errors
    // that cancel out over the run would pass the total above but fail here.
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].runs.front().paper, static_cast<std::int64_t>(i) * pitch) << found[i].runs.front().text;
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramsAndKinds, StripInTerminal,
                         ::testing::Values(StripCase{"tagscr21", "E", {7, 60, 110, -1}, 108},
                                           StripCase{"tagscr21", "I", {7, 60, 110, -1}, 108},
                                           StripCase{"tagscrsl", "E", {7, 100, -1}, 216},
                                           StripCase{"tagscrsl", "I", {7, 100, -1}, 216}),
                         [](const auto& test_info) {
                             return test_info.param.program + "_" + test_info.param.printer_kind;
                         });

}  // namespace
