// Images made by mtools (mformat, mcopy), read back and checked against what
// mtools itself says about them. Skipped where mtools is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "host/drives/host_drive_bay.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

// Runs an mtools command with the image; the paths here hold no quotes.
bool mtools(const std::string& command)
{
    // The exit status is the only result, as both output streams are thrown away; to see why a
    // command failed, run it by hand. The variable turns off the checks mtools makes on a disk's
    // geometry before it agrees to work with it.
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The "bytes free" figure of mdir, -1 when it shows none.
double mdir_bytes_free(const std::string& image)
{
    // No free space can be negative, so a missing figure fails both the exact comparison and the
    // lower-or-equal one below.
    const std::string digits = test_kit::bytes_free(image);
    return digits.empty() ? -1 : std::stod(digits);
}

struct MformatCase {
    const char* what;
    const char* options;
    // When false, the drive may report less than mdir does, but by less than one cluster.
    bool exact_free_space = true;  // false: more free clusters than the figures hold
};

class MtoolsImages : public testing::TestWithParam<MformatCase> {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no command is tried without
        // mtools.
        if (!test_kit::mtools_available()) {
            GTEST_SKIP() << "mtools is not installed";
        }
    }

    // Has to return void, because ASSERT_TRUE leaves a function with a plain return. It leaves
    // only this helper, not the test that called it.
    void put(const std::string& host_name, std::size_t size, const std::string& disk_name) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before mcopy reads it.
        std::ofstream(folder_ / host_name, std::ios::binary) << std::string(size, 'z');
        ASSERT_TRUE(
            mtools("mcopy -i '" + image() + "' '" + (folder_ / host_name).string() + "' '::" + disk_name + "'"));
    }

    [[nodiscard]] std::string image() const { return (folder_ / "disk.img").string(); }

    test_kit::TempFolder folder_;
};

TEST_P(MtoolsImages, ReadAsMtoolsSeesThem)
{
    // The option -C makes the image file itself, and -v writes the label that the listing below
    // expects as its first entry.
    ASSERT_TRUE(mtools(std::string("mformat -C -i '") + image() + "' -v TESTDISK " + GetParam().options + " ::"));
    put("one", 3000, "COMMAND.COM");
    put("two", 0, "EMPTY");
    put("three", 70000, "Long File Name.txt");
    ASSERT_TRUE(mtools("mmd -i '" + image() + "' ::GAMES"));

    auto opened = host::HostDriveBay(folder_ / "disk.img", std::nullopt).open(1);
    ASSERT_EQ(opened.fault, machine::DeviceFault::none);
    const auto listing = drive_test::list(*opened.drive);
    // Names come in the order they were put on the disk, not sorted, with the label first. The
    // long name shows up under the short one mtools gave it.
    EXPECT_EQ(drive_test::names_of(listing),
              (std::vector<std::string>{"TESTDISK", "COMMAND.COM", "EMPTY", "LONGFI~1.TXT", "GAMES"}));
    // Guards the fixed indexes that follow.
    ASSERT_EQ(listing.entries.size(), 5u);
    EXPECT_NE(listing.entries[0].attributes & machine::attribute::volume_label, 0);
    EXPECT_EQ(listing.entries[1].size, 3000u);
    EXPECT_EQ(listing.entries[3].size, 70000u);
    EXPECT_NE(listing.entries[4].attributes & machine::attribute::directory, 0);

    const auto space = opened.drive->free_space();
    ASSERT_TRUE(space.ok());
    // Worked out in double, like the figure from mdir, so the comparison needs no integer
    // conversion and the product cannot wrap.
    const double cluster = static_cast<double>(space.value.sectors_per_cluster) * space.value.bytes_per_sector;
    const double reported = cluster * space.value.free_clusters;
    if (GetParam().exact_free_space) {
        EXPECT_EQ(reported, mdir_bytes_free(image()));
    } else {
        EXPECT_LE(reported, mdir_bytes_free(image()));
        // With clusters of 2048 bytes and an mdir figure of F, anything above F - 2048 and up to F
        // passes.
        EXPECT_GT(reported, mdir_bytes_free(image()) - cluster);
    }
}

// The option -f takes kilobytes. The others spell out tracks, heads and sectors: 80 x 2 x 21 is
// 3360 sectors, or 1680K at 512 bytes each, and 64 x 16 x 63 is 64512 sectors, about 32M.
INSTANTIATE_TEST_SUITE_P(
    Formats, MtoolsImages,
    testing::Values(MformatCase{"Floppy160K", "-f 160"}, MformatCase{"Floppy180K", "-f 180"},
                    MformatCase{"Floppy320K", "-f 320"}, MformatCase{"Floppy360K", "-f 360"},
                    MformatCase{"Floppy720K", "-f 720"}, MformatCase{"Floppy12M", "-f 1200"},
                    MformatCase{"Floppy144M", "-f 1440"}, MformatCase{"Floppy168MDmf", "-t 80 -h 2 -s 21 -c 4 -r 1"},
                    MformatCase{"Floppy288M", "-f 2880"}, MformatCase{"Fat16Of32M", "-t 64 -h 16 -s 63", false}),
    [](const testing::TestParamInfo<MformatCase>& param_info) { return std::string(param_info.param.what); });

}  // namespace
