// A box of twelve images in four formats (plain, ImageDisk, TeleDisk,
// CopyQM; some gzipped) in drive A of the built tagscr21, labelled one after
// another in one sitting: the labels come in the box's order and are byte for
// byte those of the same disks as plain images; the ENTER after the last disk
// finds the drive empty; the run ends with a line on what became of the box.
// A box with a damaged image in it goes past that image, and the terminal's
// title follows the box.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/archived_images.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

namespace fs = std::filesystem;
using test_kit::file_bytes;

struct BoxDisk {
    std::string name;           // in the box
    std::string dsktrans_type;  // empty: plain
    bool gzipped;
    std::string format;  // mformat -f
};

const std::vector<BoxDisk> box_disks{
    {"disk1.img", "", false, "360"},       {"disk2.imd", "imd", false, "720"},
    {"disk3.td0", "tele", false, "1440"},  {"disk4.cqm", "copyqm", false, "360"},
    {"disk5.img.gz", "", true, "1200"},    {"disk6.imd.gz", "imd", true, "360"},
    {"disk7.td0.gz", "tele", true, "720"}, {"disk8.cqm", "copyqm", false, "1440"},
    {"disk9.img", "", false, "720"},       {"disk10.imd", "imd", false, "1440"},
    {"disk11.td0", "tele", false, "360"},  {"disk12.cqm", "copyqm", false, "720"},
};

class DiskChangerRun : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available() || !test_kit::archive_tools_available()) {
            GTEST_SKIP() << "tmux, mtools, dsktrans or gzip is not installed";
        }
        fs::create_directory(folder_ / "box");
        fs::create_directory(folder_ / "plain");
        for (std::size_t i = 0; i < box_disks.size(); ++i) {
            make_disk(i + 1, box_disks[i]);
        }
    }

    // The disk in plain/ as a plain image, and in box/ as the box holds it.
    void make_disk(std::size_t number, const BoxDisk& disk)
    {
        const fs::path plain = folder_ / "plain" / ("disk" + std::to_string(number) + ".img");
        ASSERT_TRUE(test_kit::make_floppy(plain, disk.format, "BOX" + std::to_string(number),
                                          {{"DISK" + std::to_string(number) + ".TXT", std::string(number * 1000, 'd')},
                                           {"COMMON.DAT", "same on every disk"}}));
        const fs::path unpacked = folder_ / ("unpacked-" + disk.name);
        if (disk.dsktrans_type.empty()) {
            fs::copy_file(plain, unpacked);
        } else {
            ASSERT_TRUE(test_kit::convert_image(plain, unpacked, disk.dsktrans_type));
        }
        const fs::path boxed = folder_ / "box" / disk.name;
        if (disk.gzipped) {
            ASSERT_TRUE(test_kit::gzip_file(unpacked, boxed));
        } else {
            fs::copy_file(unpacked, boxed);
        }
        fs::remove(unpacked);
    }

    // Labels every disk of the box in drive A; returns the printer's bytes
    // and leaves the screen after the program in `after_exit`.
    std::string label_box(const std::string& box)
    {
        const fs::path work = folder_ / ("run-" + box);
        fs::create_directory(work);
        const std::string program = test_kit::built_program("tagscr21").string();
        test_kit::ProgramTerminal t(program + " --drive-a ../" + box + "/ --printer labels.prn", work);
        EXPECT_TRUE(t.setup("J SMITH", "a", "E"));
        EXPECT_TRUE(t.choose_sort("D"));
        for (std::size_t number = 1; number <= box_disks.size(); ++number) {
            EXPECT_TRUE(t.start_label()) << "disk " << number;
            const auto rows = t.session().rows();
            EXPECT_EQ(rows[0].substr(0, 13),
                      "BOX" + std::to_string(number) + std::string(10 - std::to_string(number).size(), ' '))
                << "disk " << number << " is in the drive";
            EXPECT_TRUE(t.name_disk("BOX DISK " + std::to_string(number)));
        }
        t.session().keys("Enter");
        EXPECT_TRUE(t.wait_for("ERROR CONDITION"));
        EXPECT_TRUE(t.shows_error_screen("Disk drive is not ready", "no more disks in ../" + box + "/"));
        t.session().keys("Space");
        EXPECT_TRUE(t.wait_for("label a disk:"));
        EXPECT_TRUE(t.leave());
        after_exit_ = t.session().rows();
        return file_bytes(work / "labels.prn");
    }

    test_kit::TempFolder folder_;
    std::vector<std::string> after_exit_;
};

TEST_F(DiskChangerRun, LabelsTheWholeBoxInOrderAsPlainImagesWouldBe)
{
    const std::string from_box = label_box("box");
    const std::vector<std::string> box_screen = after_exit_;
    const std::string from_plain = label_box("plain");

    std::size_t at = 0;
    for (std::size_t number = 1; number <= box_disks.size(); ++number) {
        const std::string title = "BOX DISK " + std::to_string(number) + "\r\n";
        const std::size_t found = from_box.find(title, at);
        ASSERT_NE(found, std::string::npos) << "label " << number << " in its place";
        const std::string file = "DISK" + std::to_string(number);
        EXPECT_EQ(from_box.find(file + std::string(8 - file.size(), ' ') + "TXT", found),
                  from_box.find("BOX" + std::to_string(number) + " ", found) + 13)
            << "label " << number << " lists its own disk";
        at = found + title.size();
    }
    EXPECT_EQ(from_box, from_plain) << "the labels of the archived images are those of the plain ones";
    EXPECT_NE(std::find(box_screen.begin(), box_screen.end(), "../box/: labelled 12 of 12"), box_screen.end())
        << "the line after the exit screen";
}

}  // namespace

namespace {

// A box of three in drive A of the built tagscr21, the second a CopyQM image
// cut short, on a terminal whose window title tmux keeps (TERM tmux-256color,
// whose own screen switch leaves the title alone).
class DamagedBoxRun : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available() || !test_kit::archive_tools_available()) {
            GTEST_SKIP() << "tmux, mtools, dsktrans or gzip is not installed";
        }
        fs::create_directories(folder_ / "box");
        fs::create_directories(folder_ / "run");
        ASSERT_TRUE(test_kit::make_floppy(folder_ / "box" / "disk1.img", "720", "BOX1", {{"ONE.TXT", "one"}}));
        ASSERT_TRUE(test_kit::make_floppy(folder_ / "whole.img", "1440", "BOX2", {{"TWO.TXT", "two"}}));
        ASSERT_TRUE(test_kit::convert_image(folder_ / "whole.img", folder_ / "whole.cqm", "copyqm"));
        const std::string whole = file_bytes(folder_ / "whole.cqm");
        std::ofstream(folder_ / "box" / "disk2.cqm", std::ios::binary) << whole.substr(0, whole.size() / 2);
        ASSERT_TRUE(test_kit::make_floppy(folder_ / "box" / "disk3.img", "360", "BOX3", {{"THREE.TXT", "three"}}));
        std::ofstream(folder_ / "run" / "DSET", std::ios::binary) << "\"J SMITH\",\"a\",\"E\"\r\n";
    }

    std::string command() const
    {
        return "printf '\\033]2;%s\\007' '" + std::string(shell_title) + "'; TERM=tmux-256color " +
               test_kit::built_program("tagscr21").string() + " --drive-a ../box/ --printer labels.prn";
    }

    static constexpr std::string_view shell_title = "before the run";
    test_kit::TempFolder folder_;
};

TEST_F(DamagedBoxRun, CutImageIsPassedOverOnceItsErrorScreenWasSeen)
{
    test_kit::ProgramTerminal t(command(), folder_ / "run");
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("D"));
    EXPECT_EQ(t.session().pane_value("#{pane_title}"), "tagscr21: disk1.img, 1 of 3");
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("FIRST"));
    EXPECT_EQ(t.session().pane_value("#{pane_title}"), "tagscr21: disk2.cqm, 2 of 3");

    t.session().keys("Enter");
    ASSERT_TRUE(t.wait_for("ERROR CONDITION"));
    EXPECT_TRUE(t.shows_error_screen("Is the disk formatted?", "disk2.cqm: LibDsk broke off reading this image"));
    t.session().keys("Space");
    ASSERT_TRUE(t.wait_for("label a disk:"));
    EXPECT_EQ(t.session().pane_value("#{pane_title}"), "tagscr21: disk3.img, 3 of 3");
    ASSERT_TRUE(t.start_label()) << "the next ENTER reads the next image";
    EXPECT_EQ(t.session().rows()[0].substr(0, 4), "BOX3");
    ASSERT_TRUE(t.name_disk("THIRD"));
    ASSERT_TRUE(t.leave());

    const auto after = t.session().rows();
    EXPECT_NE(std::find(after.begin(), after.end(), "../box/: labelled 2 of 3; unreadable disk2.cqm (57)"), after.end())
        << t.screen();
    EXPECT_EQ(t.session().pane_value("#{pane_title}"), shell_title) << "the title the window had comes back";
    const std::string labels = file_bytes(folder_ / "run" / "labels.prn");
    EXPECT_NE(labels.find("FIRST\r\n"), std::string::npos);
    EXPECT_NE(labels.find("THIRD\r\n"), std::string::npos);
}

TEST_F(DamagedBoxRun, TitleComesBackWhenASignalEndsTheRun)
{
    test_kit::ProgramTerminal t(command(), folder_ / "run");
    ASSERT_TRUE(t.skip_setup());
    ASSERT_TRUE(t.choose_sort("D"));
    ASSERT_EQ(t.session().pane_value("#{pane_title}"), "tagscr21: disk1.img, 1 of 3");
    const int pid = t.session().program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(t.session().wait_for_exit(), 128 + SIGTERM);
    ASSERT_TRUE(t.wait_for(test_kit::shell_marker)) << "tmux has read what the program wrote last";
    EXPECT_EQ(t.session().pane_value("#{pane_title}"), shell_title);
}

}  // namespace
