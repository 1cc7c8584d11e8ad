// Drives A and B of the host, wired to the paths of the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <tuple>

#include "host/drives/host_drive_bay.hpp"
#include "host/drives/host_faults.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

using host::HostDriveBay;
using machine::DeviceFault;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Opens drives 1 and 2 of a bay wired to host paths and checks which disk, or which fault and
// message, comes back. Images made by this helper, plain folders and unusable paths take turns
// behind the same open call, and a listing of the drive shows which disk was reached. Each open
// looks at the path afresh, so tests may change the disk between two opens. The name given here is
// in directory form: 11 characters, padded with blanks and without a dot. The last test needs a
// real block device and sets one up through the shell.
std::vector<std::uint8_t> disk_with(std::string_view name11)
{
    return test_kit::FatImageBuilder(test_kit::floppy_format("1.44M"))
        .add(name11, machine::attribute::archive, 100)
        .build();
}

TEST(HostDriveBay, DriveWithNothingWiredIsNotReady)
{
    // Building a bay with nothing wired is no error; the fault comes only when a drive is opened.
    host::HostDriveBay bay(std::nullopt, std::nullopt);
    EXPECT_EQ(bay.open(1).fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(bay.open(2).fault, DeviceFault::drive_not_ready);
}

// A letter that names no drive (C, or a hand-edited "@" that is number 0)
// is no fault: its search finds nothing and its free space is nil.
TEST(HostDriveBay, NumbersOtherThanOneAndTwoNameNoDrive)
{
    test_kit::TempFolder folder;
    std::ofstream(folder / "file.txt") << "x";
    // Both drives get a folder with a file in it, so a number wrongly mapped to A or B would show
    // FILE.TXT below instead of an empty list.
    host::HostDriveBay bay(folder.path(), folder.path());
    for (const int number : {0, 3, 4, 26, 31, -1}) {
        SCOPED_TRACE(number);
        const auto opened = bay.open(number);
        ASSERT_EQ(opened.fault, DeviceFault::none);
        ASSERT_TRUE(opened.drive);
        const auto listing = drive_test::list(*opened.drive);
        EXPECT_TRUE(listing.entries.empty());
        // The search itself succeeds and ends with a DOS code other than found. A device fault
        // here would make a letter without a drive look like a broken one.
        EXPECT_TRUE(listing.end.ok());
        EXPECT_NE(listing.end.value, machine::search_code::found);
        EXPECT_EQ(opened.drive->free_space().value, machine::FreeSpace{});
    }
    // Shows that the empty lists above came from the numbers and not from an empty folder.
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(1).drive)), Names{"FILE.TXT"});
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(2).drive)), Names{"FILE.TXT"});
}

TEST(HostDriveBay, EachDriveReadsItsOwnPath)
{
    test_kit::TempFolder folder;
    test_kit::write_file(folder / "a.img", disk_with("ON_A    TXT"));
    fs::create_directory(folder / "b");
    std::ofstream(folder / "b" / "on_b.txt") << "b";
    // One drive is an image and the other a folder, so each path must also be recognized for what
    // it is.
    host::HostDriveBay bay(folder / "a.img", folder / "b");
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(1).drive)), Names{"ON_A.TXT"});
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(2).drive)), Names{"ON_B.TXT"});
}

TEST(HostDriveBay, EveryOpenReadsTheDiskThatIsThereNow)
{
    test_kit::TempFolder folder;
    const auto image = folder / "drive.img";
    // The bay is built before the image exists: the path is only remembered, and the disk is
    // looked for at open.
    host::HostDriveBay bay(image, std::nullopt);
    EXPECT_EQ(bay.open(1).fault, DeviceFault::drive_not_ready) << "no disk yet";
    test_kit::write_file(image, disk_with("FIRST   DSK"));
    // The first drive stays open while the image is replaced, so the second open must not hand out
    // what the first one read.
    const auto first = bay.open(1);
    test_kit::write_file(image, disk_with("SECOND  DSK"));
    const auto second = bay.open(1);
    ASSERT_TRUE(first.drive && second.drive);
    EXPECT_EQ(drive_test::names_of(drive_test::list(*second.drive)), Names{"SECOND.DSK"});
}

// A path that gives no drive, with the fault and the message expected for it. The text in what
// names the test case.
struct PathCase {
    const char* what;
    std::string relative_path;  // under the test folder, or absolute
    DeviceFault fault;
    std::string detail;  // after the path and ": ", or alone when the path is not in it
    // True for most rows, so only those whose message stands alone have to spell it out.
    bool path_in_detail = true;
};

// Puts the unusable files in a fresh folder before each case; paths that must be missing are
// simply not created.
class HostPaths : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        std::ofstream(folder_ / "notes.txt") << "not a disk at all, just some words that are no boot sector";
        test_kit::write_file(folder_ / "tiny.img", std::vector<std::uint8_t>(100, 0xF6));
        // A FIFO that nobody writes to. A plain blocking open for reading would wait forever for a
        // writer, so the case would hang rather than fail.
        ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    }

    test_kit::TempFolder folder_;
};

TEST_P(HostPaths, ThatHoldNoReadableDiskGiveTheirFault)
{
    const std::string& path = GetParam().relative_path;
    // Absolute paths such as /dev/null are used as they are; the others are looked up in the test
    // folder.
    const auto full = path.starts_with('/') ? fs::path(path) : folder_ / path;
    host::HostDriveBay bay(full, std::nullopt);
    const auto opened = bay.open(1);
    EXPECT_EQ(opened.fault, GetParam().fault);
    // A fault comes with no drive, so callers must look at the fault before they use the pointer.
    EXPECT_EQ(opened.drive, nullptr);
    EXPECT_EQ(opened.detail, GetParam().path_in_detail ? full.string() + ": " + GetParam().detail : GetParam().detail);
}

// A path that cannot be reached counts as a drive without a disk, so it is not ready, and the
// detail carries the system's own error text. "Not a directory" arises because notes.txt is a file
// in the middle of a path. Something that is there but holds no usable disk is unknown media.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPaths,
    testing::Values(
        PathCase{"MissingImage", "missing.img", DeviceFault::drive_not_ready, "No such file or directory"},
        PathCase{"ImageInAMissingFolder", "gone/disk.img", DeviceFault::drive_not_ready, "No such file or directory"},
        PathCase{"ImageUnderAFile", "notes.txt/disk.img", DeviceFault::drive_not_ready, "Not a directory"},
        PathCase{"FileWithoutVolume", "notes.txt", DeviceFault::unknown_media, "no FAT volume", false},
        PathCase{"FileShorterThanABootSector", "tiny.img", DeviceFault::unknown_media, "no FAT volume", false},
        PathCase{"FifoDoesNotHoldTheRunUp", "pipe", DeviceFault::unknown_media, "no disk image, device or folder"},
        PathCase{"CharacterDevice", "/dev/null", DeviceFault::unknown_media, "no disk image, device or folder"}),
    [](const testing::TestParamInfo<PathCase>& param_info) { return std::string(param_info.param.what); });

// As DOS sees a drive it cannot use: not ready, as for /dev/sdb without
// membership of the disk group. The real-terminal fault table makes this
// fault as a plain user where this process runs as root.
TEST(HostDriveBay, ImageWeMayNotOpenIsNotReady)
{
    test_kit::TempFolder folder;
    test_kit::write_file(folder / "locked.img", disk_with("SECRET  TXT"));
    fs::permissions(folder / "locked.img", fs::perms::none);
    // Root may read the file in spite of its empty mode bits, and then there is no refusal to
    // test.
    if (::access((folder / "locked.img").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this process may read any file (it runs as root)";
    }
    const auto opened = host::HostDriveBay(folder / "locked.img", std::nullopt).open(1);
    EXPECT_EQ(opened.fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(opened.detail, (folder / "locked.img").string() + ": Permission denied");
}

TEST(HostFaults, RefusedOpensAreADriveNotReady)
{
    // Refused access, a missing path and a missing medium all look like an empty drive. EIO is a
    // failing device and EMFILE a limit of this process, so neither says that the disk is absent.
    const std::pair<int, DeviceFault> table[] = {
        {EACCES, DeviceFault::drive_not_ready}, {EPERM, DeviceFault::drive_not_ready},
        {ENOENT, DeviceFault::drive_not_ready}, {ENOMEDIUM, DeviceFault::drive_not_ready},
        {EIO, DeviceFault::general_failure},    {EMFILE, DeviceFault::general_failure},
    };
    for (const auto& [error, fault] : table) {
        EXPECT_EQ(host::fault_of_open_error(error), fault) << error;
    }
    // The same error number means something else once the disk is open: a read that fails is a
    // general failure, not a missing disk.
    EXPECT_EQ(host::fault_of_read_error(EACCES), DeviceFault::general_failure);
}

}  // namespace

namespace {

// A loop device over an empty file: a block device with no medium in it, as
// a USB floppy drive without a disk shows itself. Needs root; skipped else.
class EmptyLoopDevice {
public:
    // Creates the empty backing file, then asks losetup for the first free device and its path.
    // Where that fails, the output is empty and device() stays empty, which is how the test knows
    // to skip.
    explicit EmptyLoopDevice(const fs::path& backing)
    {
        // Braces make this a temporary that creates the file and closes it at once; with
        // parentheses the line would declare a variable named backing.
        std::ofstream{backing};
        device_ = test_kit::shell_output("losetup -f --show '" + backing.string() + "' 2>/dev/null");
        // The shell output ends in a newline, which would otherwise become part of the device
        // path.
        while (!device_.empty() && device_.back() == '\n') {
            device_.pop_back();
        }
    }
    // Detaches the device only if one was set up. The result is dropped, since a destructor has no
    // good way to report it.
    ~EmptyLoopDevice()
    {
        if (!device_.empty()) {
            std::ignore = std::system(("losetup -d '" + device_ + "' 2>/dev/null").c_str());
        }
    }
    // Each object owns one device; a copy would detach it a second time.
    EmptyLoopDevice(const EmptyLoopDevice&) = delete;
    EmptyLoopDevice& operator=(const EmptyLoopDevice&) = delete;

    [[nodiscard]] const std::string& device() const { return device_; }

private:
    std::string device_;
};

TEST(HostDriveBay, DeviceWithNoDiskInItSaysSo)
{
    test_kit::TempFolder folder;
    // Declared after the folder, so it is destroyed first and lets go of the backing file before
    // the folder is removed.
    const EmptyLoopDevice loop(folder / "empty");
    if (loop.device().empty()) {
        GTEST_SKIP() << "no loop device can be set up here (needs root)";
    }
    // The device node exists, unlike a missing image, so the message names the empty drive instead
    // of giving a system error text.
    const auto opened = host::open_host_drive(loop.device());
    EXPECT_EQ(opened.fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(opened.detail, "no disk in " + loop.device());
}

}  // namespace
