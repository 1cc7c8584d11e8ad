// A whole run of tagscr21 with a disk changer in drive A, on the in-memory
// machine: a box of four images, the second of which cannot be read and the
// fourth of which is in a drive that is not ready at first. The unreadable
// image is passed over once its error screen has been seen, the drive that
// is not ready is tried again, and the terminal's title follows the box.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/drives/changer_drive_bay.hpp"
#include "machine/memory_drive_bay.hpp"
#include "tests/kit/disk_entries.hpp"
#include "tests/kit/program_run.hpp"

namespace {

using machine::DeviceFault;

// The images of the box, by name: a disk, or the fault of opening it.
struct BoxImage {
    std::string file;  // the one file on the disk
    DeviceFault fault = DeviceFault::none;
    std::string detail;
};

BoxImage disk_with(std::string file)
{
    return {std::move(file), DeviceFault::none, {}};
}

class ChangerRun : public ::testing::Test {
protected:
    ChangerRun()
    {
        p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        p.terminal.type("\rD\r");  // past the first screen, not sorted
    }

    machine::OpenedDrive open_image(const std::filesystem::path& image)
    {
        const BoxImage& in_box = images.at(image.filename().string());
        if (in_box.fault != DeviceFault::none) {
            return {nullptr, in_box.fault, in_box.detail};
        }
        machine::MemoryDriveBay one_disk;
        one_disk.disks[1].entries = {test_kit::file_entry(in_box.file, 100)};
        return one_disk.open(1);
    }

    host::DiskChanger box()
    {
        return host::DiskChanger({"box3/", {"box3/disk1.imd", "box3/disk2.cqm", "box3/disk3.imd", "box3/disk4.imd"}},
                                 [this](const std::filesystem::path& image) { return open_image(image); });
    }

    // ENTER at the label-or-exit prompt, and a look at the screen it leads to.
    void enter_and_look(std::string& row_one, std::string& hint, std::string& detail)
    {
        p.terminal.type("\r");
        p.terminal.then([&] {
            row_one = p.line(1);
            hint = p.line(14);
            detail = p.line(16);
        });
    }

    std::map<std::string, BoxImage> images{
        {"disk1.imd", disk_with("ONE.TXT")},
        {"disk2.cqm", {"", DeviceFault::general_failure, "LibDsk broke off reading this image"}},
        {"disk3.imd", disk_with("THREE.TXT")},
        {"disk4.imd", {"", DeviceFault::drive_not_ready, "no disk in the drive"}},
    };
    machine::MemoryDriveBay other_drives;
    host::ChangerDriveBay bay{other_drives, box(), std::nullopt};
    test_kit::ProgramRun p{programs::tagscr21_profile(), &bay};
};

constexpr char formatted_hint[] = "                             Is the disk formatted?";
constexpr char not_ready_hint[] = "                             Disk drive is not ready";

TEST_F(ChangerRun, UnreadableImageIsPassedOverAndADriveNotReadyIsTriedAgain)
{
    std::string first_disk, unused, unused_detail;
    enter_and_look(first_disk, unused, unused_detail);
    p.terminal.type("ONE\r");

    std::string bad_hint, bad_detail;
    enter_and_look(unused, bad_hint, bad_detail);
    p.terminal.type(" ");

    std::string third_disk, third_prompt;
    enter_and_look(third_disk, unused, unused_detail);
    p.terminal.then([&] { third_prompt = p.line(22); });
    p.terminal.type("THREE\r");

    std::string not_ready[2], not_ready_detail[2];
    for (int enter = 0; enter < 2; ++enter) {
        enter_and_look(unused, not_ready[enter], not_ready_detail[enter]);
        p.terminal.type(" ");
    }
    p.terminal.then([&] { images["disk4.imd"] = disk_with("FOUR.TXT"); });
    std::string fourth_disk;
    enter_and_look(fourth_disk, unused, unused_detail);
    p.terminal.type("XX\r");

    std::string empty_hint, empty_detail;
    enter_and_look(unused, empty_hint, empty_detail);
    p.terminal.type(" E");
    ASSERT_TRUE(p.go());

    EXPECT_EQ(first_disk.substr(0, 11), "ONE     TXT");
    EXPECT_EQ(bad_hint, formatted_hint);
    EXPECT_EQ(bad_detail.substr(29), "disk2.cqm: LibDsk broke off reading this image") << "the error screen as before";
    EXPECT_EQ(third_disk.substr(0, 11), "THREE   TXT") << "the ENTER after the error screen reads the next image";
    EXPECT_EQ(third_prompt.substr(0, 34), "      ENTER A NAME FOR THIS DISK: ");
    for (int enter = 0; enter < 2; ++enter) {
        EXPECT_EQ(not_ready[enter], not_ready_hint) << "ENTER " << enter + 1;
        EXPECT_EQ(not_ready_detail[enter].substr(29), "disk4.imd: no disk in the drive") << "ENTER " << enter + 1;
    }
    EXPECT_EQ(fourth_disk.substr(0, 11), "FOUR    TXT") << "a drive not ready keeps the image in";
    EXPECT_EQ(empty_hint, not_ready_hint);
    EXPECT_EQ(empty_detail.substr(29), "no more disks in box3/");

    const std::string printed = p.printed();
    EXPECT_NE(printed.find("ONE\r\n"), std::string::npos);
    EXPECT_NE(printed.find("THREE\r\n"), std::string::npos);
    EXPECT_EQ(bay.reports(),
              (std::vector<std::string>{"box3/: labelled 2 of 4; skipped disk4.imd; unreadable disk2.cqm (57)"}));
}

TEST_F(ChangerRun, PrinterFaultKeepsTheImageInForTheLabelToBeTriedAgain)
{
    p.terminal.type("\r");
    p.terminal.then([&] { p.printer.fail_after = p.printer.received.size() + 20; });
    p.terminal.type("FIRST TRY\r");
    std::string hint;
    p.terminal.then([&] { hint = p.line(14); });
    p.terminal.type(" ");
    p.terminal.then([&] { p.printer.fail_after = std::numeric_limits<std::size_t>::max(); });
    std::string again, unused, unused_detail;
    enter_and_look(again, unused, unused_detail);
    p.terminal.type("SECOND TRY\r");
    p.terminal.type("E");
    ASSERT_TRUE(p.go());

    EXPECT_EQ(hint, "                             Is your printer ready?");
    EXPECT_EQ(again.substr(0, 11), "ONE     TXT");
    EXPECT_EQ(bay.reports(), (std::vector<std::string>{"box3/: labelled 1 of 4"}));
}

// The title names the program and the image in the drive from the start,
// follows the changer after each disk and says when the box is empty.
TEST_F(ChangerRun, TerminalTitleFollowsTheBox)
{
    std::vector<std::string> at_first_screen;
    p.terminal.then([&] { at_first_screen = p.terminal.titles; });
    p.terminal.type("\rONE\r");  // labelled
    p.terminal.type("\r ");      // unreadable
    p.terminal.type("\rXX\r");   // skipped
    std::vector<std::string> at_drive_not_ready;
    p.terminal.type("\r");
    p.terminal.then([&] { at_drive_not_ready = p.terminal.titles; });
    p.terminal.type(" ");
    p.terminal.then([&] { images["disk4.imd"] = disk_with("FOUR.TXT"); });
    p.terminal.type("\rFOUR\rE");
    ASSERT_TRUE(p.go());

    EXPECT_EQ(at_first_screen, (std::vector<std::string>{"tagscr21: disk1.imd, 1 of 4"}));
    const std::vector<std::string> to_disk_four{"tagscr21: disk1.imd, 1 of 4", "tagscr21: disk2.cqm, 2 of 4",
                                                "tagscr21: disk3.imd, 3 of 4", "tagscr21: disk4.imd, 4 of 4"};
    EXPECT_EQ(at_drive_not_ready, to_disk_four);
    std::vector<std::string> to_the_end = to_disk_four;
    to_the_end.emplace_back("tagscr21: no more disks in box3/");
    EXPECT_EQ(p.terminal.titles, to_the_end);
}

TEST(ChangerTitle, RunWithoutAChangerLeavesTheTitleAlone)
{
    test_kit::ProgramRun p(programs::tagscr21_profile());
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    p.drives.disks[1].entries = {test_kit::file_entry("ONE.TXT", 100)};
    p.terminal.type("\rD\r\rONE\rE");
    ASSERT_TRUE(p.go());
    EXPECT_TRUE(p.terminal.titles.empty());
}

}  // namespace
