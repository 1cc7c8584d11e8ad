// Disk images of every standard PC floppy format: the free space and the
// root directory as the DOS search reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "host/drives/host_drive_bay.hpp"
#include "host/drives/image_drive.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace attribute = machine::attribute;
using drive_test::Found;
using machine::DeviceFault;
using machine::FreeSpace;
using test_kit::FatImageBuilder;
using test_kit::floppy_format;

// Builds FAT images in memory, mounts them as drives and compares free space and root listing with
// known values. FatImageBuilder makes the bytes, this helper mounts them, and the tests question
// the drive through free_space and drive_test::list. The table of empty disks feeds two suites,
// and where a test adds files it expects the table's free clusters less those the files take. The
// tests after the suites cover the raw find record, bad clusters and volumes with a 16-bit FAT.
std::unique_ptr<machine::Drive> mounted(std::vector<std::uint8_t> image)
{
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(std::move(image)));
    // A fatal ASSERT needs a function that returns void, so a fault is only recorded here and the
    // drive is returned whatever the outcome.
    EXPECT_EQ(opened.fault, DeviceFault::none);
    return std::move(opened.drive);
}

// Multiplies in double, where whole numbers of this size are exact, so the tests can compare with
// EXPECT_EQ: 2 * 354 * 512 gives 362496 for the 360K disk.
double bytes_of(const FreeSpace& space)
{
    return static_cast<double>(space.sectors_per_cluster) * static_cast<double>(space.free_clusters) *
           static_cast<double>(space.bytes_per_sector);
}

// What DOS reports for a freshly formatted disk without system files.
struct EmptyDisk {
    const char* format;
    FreeSpace free_space;
    // Stated separately from free_space, so that a slip in one of its three factors shows up
    // against the product.
    double bytes_free;
};

// The order matters: Dos1Disks picks its formats by the indexes 0 to 3, so a new format belongs
// after those.
const EmptyDisk empty_disks[] = {
    {"160K", {1, 313, 512}, 160'256},     {"180K", {1, 351, 512}, 179'712},        {"320K", {2, 315, 512}, 322'560},
    {"360K", {2, 354, 512}, 362'496},     {"720K", {2, 713, 512}, 730'112},        {"1.2M", {1, 2371, 512}, 1'213'952},
    {"1.44M", {1, 2847, 512}, 1'457'664}, {"1.68M DMF", {4, 838, 512}, 1'716'224}, {"2.88M", {2, 2863, 512}, 2'931'712},
};

class FloppyFormats : public testing::TestWithParam<EmptyDisk> {};

// The search has to end with the DOS code for no more files and without a device fault; the two
// are separate parts of the result, hence both checks on listing.end.
TEST_P(FloppyFormats, EmptyDiskHasTheWholeDataAreaFreeAndNoEntries)
{
    const auto drive = mounted(FatImageBuilder(floppy_format(GetParam().format)).build());
    const auto space = drive->free_space();
    ASSERT_TRUE(space.ok());
    EXPECT_EQ(space.value, GetParam().free_space);
    EXPECT_EQ(bytes_of(space.value), GetParam().bytes_free);
    const auto listing = drive_test::list(*drive);
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
    EXPECT_TRUE(listing.end.ok());
}

// Names go in as 11 padded bytes and come back trimmed and with a dot. ZETA stands before COMMAND,
// so a drive that sorted its entries would fail.
TEST_P(FloppyFormats, FilesComeBackInOnDiskOrderAndTakeTheirClusters)
{
    const auto& format = floppy_format(GetParam().format);
    FatImageBuilder builder(format);
    builder.add("ZETA    TXT", attribute::archive, 1500, 0x6A8F, 0x1065)
        .add("COMMAND COM", attribute::archive | attribute::read_only, 25307, 0x6000, 0x0F21)
        .add("README     ", attribute::archive, 0, 0x0000, 0x0021)
        .add("GAMES      ", attribute::directory, 0, 0xBF7D, 0x2E99);
    const auto drive = mounted(builder.build());

    const auto listing = drive_test::list(*drive);
    const std::vector<Found> expected{
        {"ZETA.TXT", attribute::archive, 0x6A8F, 0x1065, 1500},
        {"COMMAND.COM", attribute::archive | attribute::read_only, 0x6000, 0x0F21, 25307},
        {"README", attribute::archive, 0x0000, 0x0021, 0},
        {"GAMES", attribute::directory, 0xBF7D, 0x2E99, 0},
    };
    EXPECT_EQ(listing.entries, expected);
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);

    const auto space = drive->free_space();
    ASSERT_TRUE(space.ok());
    const std::uint32_t cluster_bytes = std::uint32_t{format.sectors_per_cluster} * 512;
    // Each file rounds up to whole clusters by itself, the folder takes one, and the empty README
    // takes none. With 512-byte clusters that is 3 + 50 + 1 = 54, which leaves 259 of 313 on the
    // 160K disk; with 1024-byte clusters it is 2 + 25 + 1 = 28.
    const auto clusters_taken = static_cast<std::int16_t>((1500 + cluster_bytes - 1) / cluster_bytes +
                                                          (25307 + cluster_bytes - 1) / cluster_bytes + 1);
    EXPECT_EQ(space.value.free_clusters, GetParam().free_space.free_clusters - clusters_taken);
    EXPECT_EQ(space.value.sectors_per_cluster, GetParam().free_space.sectors_per_cluster);
}

// Goes through a real file and the drive bay instead of memory. The 500 bytes fit in one cluster
// of even the smallest size, 512 bytes, so one cluster fewer is free on each format.
TEST_P(FloppyFormats, ReadsTheSameThroughAnImageFileOnTheHost)
{
    test_kit::TempFolder folder;
    const auto image = FatImageBuilder(floppy_format(GetParam().format)).add("DISK1   DAT", 0, 500).build();
    test_kit::write_file(folder / "disk.img", image);
    host::HostDriveBay bay(folder / "disk.img", std::nullopt);
    auto opened = bay.open(1);
    ASSERT_EQ(opened.fault, DeviceFault::none);
    EXPECT_EQ(drive_test::names_of(drive_test::list(*opened.drive)), std::vector<std::string>{"DISK1.DAT"});
    const auto space = opened.drive->free_space();
    ASSERT_TRUE(space.ok());
    EXPECT_EQ(space.value.free_clusters, GetParam().free_space.free_clusters - 1);
}

std::string format_name(const testing::TestParamInfo<EmptyDisk>& param_info)
{
    std::string name = param_info.param.format;
    // GoogleTest accepts only letters, digits and underscores in these names, so "1.68M DMF"
    // becomes "Floppy168MDMF". The cast is needed because isalnum is undefined for negative char
    // values.
    std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
    return "Floppy" + name;
}

INSTANTIATE_TEST_SUITE_P(StandardSizes, FloppyFormats, testing::ValuesIn(empty_disks), format_name);

// DOS 1.x disks carry no parameter block: the size and the media byte at
// the head of the FAT tell the format.
class Dos1Disks : public testing::TestWithParam<EmptyDisk> {};

TEST_P(Dos1Disks, AreRecognisedWithoutParameterBlock)
{
    FatImageBuilder builder(floppy_format(GetParam().format));
    builder.without_bpb().add("AUTOEXECBAT", attribute::archive, 30).add("COMMAND COM", attribute::archive, 4959);
    const auto drive = mounted(builder.build());
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive_test::names_of(drive_test::list(*drive)),
              (std::vector<std::string>{"AUTOEXEC.BAT", "COMMAND.COM"}));
    const auto space = drive->free_space();
    ASSERT_TRUE(space.ok());
    EXPECT_EQ(space.value.sectors_per_cluster, GetParam().free_space.sectors_per_cluster);
    EXPECT_EQ(space.value.bytes_per_sector, 512);
    const int cluster_bytes = GetParam().free_space.sectors_per_cluster * 512;
    // The 30-byte file takes the 1, the other rounds up: 4959 bytes are 10 clusters of 512 or 5 of
    // 1024, so 11 or 6 are gone.
    const int taken = 1 + (4959 + cluster_bytes - 1) / cluster_bytes;
    EXPECT_EQ(space.value.free_clusters, GetParam().free_space.free_clusters - taken);
}

TEST_P(Dos1Disks, WithAnotherMediaByteAreNotRecognised)
{
    auto image = FatImageBuilder(floppy_format(GetParam().format)).without_bpb().build();
    // Byte 512 starts the second sector, where the FAT begins. The image keeps its size, so only
    // the media byte stops matching the format.
    image[512] = 0xF9;
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(std::move(image)));
    EXPECT_EQ(opened.fault, DeviceFault::unknown_media);
    EXPECT_EQ(opened.drive, nullptr);
}

INSTANTIATE_TEST_SUITE_P(OldFormats, Dos1Disks,
                         testing::Values(empty_disks[0], empty_disks[1], empty_disks[2], empty_disks[3]), format_name);

// Compares raw bytes, since drive_test::decode would hide the byte order and whatever follows the
// name's zero byte. The size 0x62DB is stored low byte first, as are time and date.
TEST(FloppyImage, FindRecordHoldsTheDosLayoutFromOffset21)
{
    const auto drive = mounted(FatImageBuilder(floppy_format("360K"))
                                   .add("COMMAND COM", attribute::archive, 0x00062DB, 0x6000, 0x1065)
                                   .build());
    machine::FindRecord record;
    // The filler shows which bytes the search writes: the 21 before the attribute must keep 0xCC,
    // while the rest of the name field must be cleared to zero.
    record.fill(0xCC);
    ASSERT_EQ(drive->find_first("A:*.*", attribute::any, record).value, 0);
    const std::uint8_t expected_tail[] = {
        0x20,                                                             // attribute
        0x00, 0x60,                                                       // time
        0x65, 0x10,                                                       // date
        0xDB, 0x62, 0x00, 0x00,                                           // size
        'C',  'O',  'M',  'M',  'A', 'N', 'D', '.', 'C', 'O', 'M', 0, 0,  // name, zero-filled
    };
    EXPECT_TRUE(std::equal(std::begin(expected_tail), std::end(expected_tail), record.begin() + 21));
    EXPECT_TRUE(std::all_of(record.begin(), record.begin() + 21, [](std::uint8_t b) { return b == 0xCC; }))
        << "the search state stays in the drive";
}

TEST(FloppyImage, BadClustersAreNotFree)
{
    // Clusters are numbered from 2, so 713 is the last but one of the 713 on this disk. One even
    // and one odd number cover both ways a 12-bit entry can lie across its bytes, and 713 - 2
    // leaves 711.
    const auto drive =
        mounted(FatImageBuilder(floppy_format("720K")).mark_bad_cluster(100).mark_bad_cluster(713).build());
    EXPECT_EQ(drive->free_space().value, (FreeSpace{2, 711, 512}));
}

// A hard-disk-sized volume with a 16-bit FAT.
test_kit::FloppyFormat fat16_volume(std::uint32_t total_sectors, std::uint8_t sectors_per_cluster,
                                    std::uint16_t sectors_per_fat)
{
    return {"FAT16", total_sectors, sectors_per_cluster, 512, sectors_per_fat, 0xF8, 63, 16};
}

TEST(Fat16Image, CountsSixteenBitEntries)
{
    FatImageBuilder builder(fat16_volume(32768, 4, 32));
    ASSERT_FALSE(builder.twelve_bit());
    // Clusters here are 4 * 512 = 2048 bytes. The first file fills exactly 5, with no extra one
    // for the even multiple, and the single byte takes a sixth.
    builder.add("BIG     BIN", attribute::archive, 5 * 2048).add("SMALL   TXT", attribute::archive, 1);
    const auto drive = mounted(builder.build());
    EXPECT_EQ(drive->free_space().value, (FreeSpace{4, static_cast<std::int16_t>(builder.cluster_count() - 6), 512}));
    EXPECT_EQ(drive_test::names_of(drive_test::list(*drive)), (std::vector<std::string>{"BIG.BIN", "SMALL.TXT"}));
}

TEST(Fat16Image, MoreThan32767FreeClustersAreTakenInPairs)
{
    FatImageBuilder builder(fat16_volume(131072, 2, 257));
    // The expected numbers below are worked out from this count, so a change in the builder's
    // layout should stop the test here.
    ASSERT_EQ(builder.cluster_count(), 65262u);
    builder.add("ONE     BIN", attribute::archive, 1024);
    const auto drive = mounted(builder.build());
    // 65261 free clusters of 1024 bytes: 32630 of 2048, one cluster's worth lost to rounding down.
    EXPECT_EQ(drive->free_space().value, (FreeSpace{4, 32630, 512}));
}

}  // namespace
