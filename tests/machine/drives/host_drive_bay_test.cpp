// Drives A and B of the host, wired to the paths of the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "machine/drives/dos_attributes.hpp"
#include "machine/drives/host_drive_bay.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/machine/drives/drive_listing.hpp"

namespace {

using machine::DeviceFault;
using machine::HostDriveBay;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Builds the bytes of a 1.44M floppy image that holds one file of 100 bytes. The name is given as
// a directory entry stores it: eight characters and three, padded with blanks and without a dot,
// so "ON_A    TXT" is listed as ON_A.TXT.
std::vector<std::uint8_t> disk_with(std::string_view name11)
{
    return test_kit::FatImageBuilder(test_kit::floppy_format("1.44M"))
        .add(name11, machine::attribute::archive, 100)
        .build();
}

TEST(HostDriveBay, DriveWithNothingWiredIsNotReady)
{
    HostDriveBay bay(std::nullopt, std::nullopt);
    EXPECT_EQ(bay.open(1).fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(bay.open(2).fault, DeviceFault::drive_not_ready);
}

TEST(HostDriveBay, OnlyNumbersOneAndTwoAreWired)
{
    test_kit::TempFolder folder;
    HostDriveBay bay(folder.path(), folder.path());
    // Both drives are wired, so a number mapped by mistake onto a neighbour would give a drive
    // here instead of a null pointer.
    for (const int number : {0, 3, 4, 26, 31, -1}) {
        const auto opened = bay.open(number);
        EXPECT_EQ(opened.fault, DeviceFault::drive_not_ready) << number;
        EXPECT_EQ(opened.drive, nullptr);
    }
    EXPECT_TRUE(bay.open(1).drive);
    EXPECT_TRUE(bay.open(2).drive);
}

TEST(HostDriveBay, EachDriveReadsItsOwnPath)
{
    test_kit::TempFolder folder;
    test_kit::write_file(folder / "a.img", disk_with("ON_A    TXT"));
    fs::create_directory(folder / "b");
    std::ofstream(folder / "b" / "on_b.txt") << "b";
    // One bay serves both kinds of path: A is an image file, B a plain folder. The folder's
    // on_b.txt is listed in capitals, as ON_B.TXT.
    HostDriveBay bay(folder / "a.img", folder / "b");
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(1).drive)), Names{"ON_A.TXT"});
    EXPECT_EQ(drive_test::names_of(drive_test::list(*bay.open(2).drive)), Names{"ON_B.TXT"});
}

TEST(HostDriveBay, EveryOpenReadsTheDiskThatIsThereNow)
{
    test_kit::TempFolder folder;
    const auto image = folder / "drive.img";
    // The bay is made before its image exists, so a missing disk shows only when the drive is
    // opened.
    HostDriveBay bay(image, std::nullopt);
    EXPECT_EQ(bay.open(1).fault, DeviceFault::drive_not_ready) << "no disk yet";
    test_kit::write_file(image, disk_with("FIRST   DSK"));
    const auto first = bay.open(1);
    // The image is replaced while the drive from the first open is still held. A bay that handed
    // out its earlier reading again would list FIRST.DSK below.
    test_kit::write_file(image, disk_with("SECOND  DSK"));
    const auto second = bay.open(1);
    ASSERT_TRUE(first.drive && second.drive);
    EXPECT_EQ(drive_test::names_of(drive_test::list(*second.drive)), Names{"SECOND.DSK"});
}

// One row of the table. GoogleTest puts `what` into the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct PathCase {
    const char* what;
    std::string relative_path;  // under the test folder, or absolute
    DeviceFault fault;
};

class HostPaths : public testing::TestWithParam<PathCase> {
protected:
    void SetUp() override
    {
        std::ofstream(folder_ / "notes.txt") << "not a disk at all, just some words that are no boot sector";
        test_kit::write_file(folder_ / "tiny.img", std::vector<std::uint8_t>(100, 0xF6));
        // Opening a FIFO for reading normally blocks until somebody opens it for writing, and
        // nobody does here: a bay that opened it plainly would hang.
        ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    }

    test_kit::TempFolder folder_;
};

TEST_P(HostPaths, ThatHoldNoReadableDiskGiveTheirFault)
{
    const std::string& path = GetParam().relative_path;
    const auto full = path.starts_with('/') ? fs::path(path) : folder_ / path;
    HostDriveBay bay(full, std::nullopt);
    const auto opened = bay.open(1);
    EXPECT_EQ(opened.fault, GetParam().fault);
    EXPECT_EQ(opened.drive, nullptr);
}

// A path at which nothing can be found gives drive_not_ready, even when a file stands where a
// folder should be. A path that exists but holds no volume gives unknown_media.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPaths,
    testing::Values(PathCase{"MissingImage", "missing.img", DeviceFault::drive_not_ready},
                    PathCase{"ImageInAMissingFolder", "gone/disk.img", DeviceFault::drive_not_ready},
                    PathCase{"ImageUnderAFile", "notes.txt/disk.img", DeviceFault::drive_not_ready},
                    PathCase{"FileWithoutVolume", "notes.txt", DeviceFault::unknown_media},
                    PathCase{"FileShorterThanABootSector", "tiny.img", DeviceFault::unknown_media},
                    PathCase{"FifoDoesNotHoldTheRunUp", "pipe", DeviceFault::unknown_media},
                    PathCase{"CharacterDevice", "/dev/null", DeviceFault::unknown_media}),
    [](const testing::TestParamInfo<PathCase>& param_info) { return std::string(param_info.param.what); });

TEST(HostDriveBay, ImageWeMayNotReadIsAGeneralFailure)
{
    test_kit::TempFolder folder;
    test_kit::write_file(folder / "locked.img", disk_with("SECRET  TXT"));
    fs::permissions(folder / "locked.img", fs::perms::none);
    // Root may read a file whatever its permission bits say, so the open below would succeed and
    // the fault could not be seen.
    if (::access((folder / "locked.img").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this process may read any file (it runs as root)";
    }
    EXPECT_EQ(HostDriveBay(folder / "locked.img", std::nullopt).open(1).fault, DeviceFault::general_failure);
}

}  // namespace
