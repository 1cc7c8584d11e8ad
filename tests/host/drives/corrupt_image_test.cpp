// Damaged and hostile disk images: each one either is refused as unknown
// media or reads to a clean end; none crashes, hangs or reads outside the
// image (the memory source refuses any read beyond its bytes, and the
// address sanitizer build watches the rest).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "host/drives/host_sector_source.hpp"
#include "host/drives/image_drive.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"

#include <fcntl.h>

namespace {

namespace attribute = machine::attribute;
using machine::DeviceFault;
using Image = std::vector<std::uint8_t>;

// The undamaged starting point of the tests: a 1.44M floppy with two files in its root. It returns
// the builder rather than the bytes, so each build() gives a test its own image to alter.
test_kit::FatImageBuilder good_disk()
{
    test_kit::FatImageBuilder builder(test_kit::floppy_format("1.44M"));
    builder.add("COMMAND COM", attribute::archive, 25307).add("README  TXT", attribute::archive, 900);
    return builder;
}

// Stores the low byte first, as FAT boot sector fields are laid out: 0x8000 at offset 11 becomes
// 00 at 11 and 80 at 12. There is no bounds check, so both bytes must already exist in the image.
void put16(Image& image, std::size_t at, std::uint16_t value)
{
    image[at] = static_cast<std::uint8_t>(value);
    image[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Low word first, then the high word two bytes on, which keeps the whole field little-endian.
void put32(Image& image, std::size_t at, std::uint32_t value)
{
    put16(image, at, static_cast<std::uint16_t>(value));
    put16(image, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A fixed seed gives the same bytes on every run, since the standard defines the output of
// mt19937; the expected outcome of a noise case therefore stays the same from run to run. The cast
// keeps the low 8 bits of each number.
Image pseudo_random_bytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    Image bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

enum class Outcome { unknown_media, reads_to_a_clean_end };

// One row of the table. `apply` gets the complete image and may change its length as well as its
// bytes; `what` becomes the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct Damage {
    const char* what;
    std::function<void(Image&)> apply;
    Outcome outcome;
};

class DamagedImages : public testing::TestWithParam<Damage> {};

TEST_P(DamagedImages, AreRefusedOrReadToACleanEnd)
{
    const auto builder = good_disk();
    Image image = builder.build();
    GetParam().apply(image);
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(std::move(image)));
    // Refusal has to come from the mount itself, with no drive handed out, not from a later read.
    if (GetParam().outcome == Outcome::unknown_media) {
        EXPECT_EQ(opened.fault, DeviceFault::unknown_media);
        EXPECT_EQ(opened.drive, nullptr);
        return;
    }
    // Must be an ASSERT: without a drive the calls below would dereference null.
    ASSERT_EQ(opened.fault, DeviceFault::none);
    const auto space = opened.drive->free_space();
    EXPECT_TRUE(space.ok());
    // Zero is allowed because a FAT filled with 0xFF marks every cluster as used.
    EXPECT_GE(space.value.free_clusters, 0);
    const auto listing = drive_test::list(*opened.drive);
    EXPECT_TRUE(listing.end.ok());
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
    // The root has 224 slots, so a longer listing would mean that the search ran past the
    // directory's end.
    EXPECT_LE(listing.entries.size(), 224u);
}

// Byte offsets in the 1.44M layout: one boot sector, two FATs of 9 sectors (1 + 18 = 19), then 14
// root sectors of 16 slots each (19 + 14 = 33).
constexpr std::size_t fat_at = 512;
constexpr std::size_t root_at = 512 * 19;
constexpr std::size_t data_at = 512 * 33;

// Offsets below 512 are boot sector fields, such as 11 for bytes per sector, 16 for the number of
// FATs and 22 for sectors per FAT. Each case damages one aspect of a good image, so a refusal
// points to that aspect. A cut after the root directory still mounts, as free space and listing
// need no file data.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedImages,
    testing::Values(
        Damage{"ZeroBytesPerSector", [](Image& i) { put16(i, 11, 0); }, Outcome::unknown_media},
        Damage{"OddBytesPerSector", [](Image& i) { put16(i, 11, 513); }, Outcome::unknown_media},
        Damage{"HugeBytesPerSector", [](Image& i) { put16(i, 11, 0x8000); }, Outcome::unknown_media},
        Damage{"ZeroSectorsPerCluster", [](Image& i) { i[13] = 0; }, Outcome::unknown_media},
        Damage{"ThreeSectorsPerCluster", [](Image& i) { i[13] = 3; }, Outcome::unknown_media},
        Damage{"NoReservedSectors", [](Image& i) { put16(i, 14, 0); }, Outcome::unknown_media},
        Damage{"NoFats", [](Image& i) { i[16] = 0; }, Outcome::unknown_media},
        Damage{"NoRootEntries", [](Image& i) { put16(i, 17, 0); }, Outcome::unknown_media},
        Damage{"RootLongerThanTheDisk", [](Image& i) { put16(i, 17, 0xFFFF); }, Outcome::unknown_media},
        Damage{"NoSectorsPerFat", [](Image& i) { put16(i, 22, 0); }, Outcome::unknown_media},
        Damage{"FatLongerThanTheDisk", [](Image& i) { put16(i, 22, 0xFFFF); }, Outcome::unknown_media},
        Damage{"ManyFatsPastTheEnd",
               [](Image& i) {
                   // 255 FATs of 12 sectors take 3060 sectors, more than the disk's 2880. With the
                   // usual 9 sectors they take 2295 and still fit, which is the ManyFatsInside
                   // case.
                   i[16] = 0xFF;
                   put16(i, 22, 12);
               },
               Outcome::unknown_media},
        Damage{"ReservedAreaPastTheEnd", [](Image& i) { put16(i, 14, 0xFFFF); }, Outcome::unknown_media},
        Damage{"NoTotalSectors", [](Image& i) { put16(i, 19, 0); }, Outcome::unknown_media},
        Damage{"HugeTotalSectors",
               [](Image& i) {
                   // The 32-bit sector count at offset 32 applies only while the 16-bit one at 19
                   // is zero, so that one is cleared first.
                   put16(i, 19, 0);
                   put32(i, 32, 0xFFFFFFFF);
               },
               Outcome::unknown_media},
        Damage{"MoreClustersThanTheFatHolds", [](Image& i) { put16(i, 19, 0xFFFF); }, Outcome::unknown_media},
        Damage{"UnknownMediaByte", [](Image& i) { i[21] = 0x00; }, Outcome::unknown_media},
        Damage{"ReservedMediaByte", [](Image& i) { i[21] = 0xF5; }, Outcome::unknown_media},
        Damage{"BootSectorAllZero", [](Image& i) { std::fill_n(i.begin(), 512, 0x00); }, Outcome::unknown_media},
        Damage{"BootSectorAllFF", [](Image& i) { std::fill_n(i.begin(), 512, 0xFF); }, Outcome::unknown_media},
        Damage{"EmptyFile", [](Image& i) { i.clear(); }, Outcome::unknown_media},
        Damage{"ShorterThanABootSector", [](Image& i) { i.resize(100); }, Outcome::unknown_media},
        Damage{"CutInsideTheFat", [](Image& i) { i.resize(fat_at + 700); }, Outcome::unknown_media},
        Damage{"CutInsideTheRootDirectory", [](Image& i) { i.resize(root_at + 1000); }, Outcome::unknown_media},
        Damage{"RandomBytes", [](Image& i) { i = pseudo_random_bytes(i.size(), 1987); }, Outcome::unknown_media},
        Damage{"CutAfterTheRootDirectory", [](Image& i) { i.resize(data_at); }, Outcome::reads_to_a_clean_end},
        Damage{"NoBootSignature",
               [](Image& i) {
                   i[510] = 0;
                   i[511] = 0;
               },
               Outcome::reads_to_a_clean_end},
        Damage{"FatAllFF", [](Image& i) { std::fill_n(i.begin() + fat_at, 9 * 512, 0xFF); },
               Outcome::reads_to_a_clean_end},
        Damage{"RootDirectoryOfRandomBytes",
               [](Image& i) {
                   // 14 * 512 bytes cover all 224 slots, so no sound entry or end mark of the old
                   // directory is left as such.
                   const Image noise = pseudo_random_bytes(14 * 512, 42);
                   std::copy(noise.begin(), noise.end(), i.begin() + root_at);
               },
               Outcome::reads_to_a_clean_end},
        Damage{"RootDirectoryAllFF", [](Image& i) { std::fill_n(i.begin() + root_at, 14 * 512, 0xFF); },
               Outcome::reads_to_a_clean_end},
        Damage{"SmallSectorsWithTooSmallFat", [](Image& i) { put16(i, 11, 128); }, Outcome::unknown_media},
        Damage{"SmallSectors",
               [](Image& i) {
                   // 2880 sectors of 128 bytes still need about 2800 FAT12 entries, at 1.5 bytes
                   // each. Nine such sectors hold 768 entries, too few; 36 hold 3072, as many as
                   // the original FAT.
                   put16(i, 11, 128);
                   put16(i, 22, 36);
               },
               Outcome::reads_to_a_clean_end},
        Damage{"ManyFatsInside", [](Image& i) { i[16] = 0xFF; }, Outcome::reads_to_a_clean_end}),
    [](const testing::TestParamInfo<Damage>& param_info) { return std::string(param_info.param.what); });

// A disk whose reads fail from a given offset on.
class FailingDisk final : public host::SectorSource {
public:
    FailingDisk(Image image, std::uint64_t failing_from, DeviceFault fault)
        : image_(std::move(image)), failing_from_(failing_from), fault_(fault)
    {
    }
    [[nodiscard]] std::uint64_t size() const override { return image_.size(); }
    [[nodiscard]] DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        // A read that only partly crosses the limit fails whole and copies nothing, while one
        // ending exactly at it succeeds. This is also the sole check before the copy, so
        // `failing_from` must not lie beyond the image's end.
        if (offset + into.size() > failing_from_) {
            return fault_;
        }
        std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return DeviceFault::none;
    }

private:
    Image image_;
    std::uint64_t failing_from_;
    DeviceFault fault_;
};

machine::OpenedDrive disk_failing_from(std::uint64_t offset, DeviceFault fault = DeviceFault::general_failure)
{
    return host::ImageDrive::mount(std::make_unique<FailingDisk>(good_disk().build(), offset, fault));
}

TEST(ReadErrors, InTheBootSectorFailTheMount)
{
    EXPECT_EQ(disk_failing_from(0).fault, DeviceFault::general_failure);
    // A second fault code shows that the mount passes on the source's own fault instead of a fixed
    // one.
    EXPECT_EQ(disk_failing_from(0, DeviceFault::drive_not_ready).fault, DeviceFault::drive_not_ready);
}

TEST(ReadErrors, InTheFatFailTheFreeSpaceOnly)
{
    // The boot sector and the first FAT sector stay readable, enough for the mount; counting free
    // clusters needs the later FAT sectors and meets the fault.
    auto opened = disk_failing_from(fat_at + 512);
    ASSERT_TRUE(opened.drive);
    EXPECT_EQ(opened.drive->free_space().fault, DeviceFault::general_failure);
}

TEST(ReadErrors, InTheRootDirectoryEndTheSearchWithTheFault)
{
    auto opened = disk_failing_from(root_at);
    ASSERT_TRUE(opened.drive);
    // Both FATs lie before the limit, so the fault belongs to the search alone.
    EXPECT_TRUE(opened.drive->free_space().ok());
    const auto listing = drive_test::list(*opened.drive);
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_EQ(listing.end.fault, DeviceFault::general_failure);
    EXPECT_NE(listing.end.value, machine::search_code::found);
}

TEST(ReadErrors, InALaterRootSectorComeAfterTheEntriesBeforeIt)
{
    test_kit::FatImageBuilder builder(test_kit::floppy_format("1.44M"));
    // The 17th entry is the first slot of the second root sector, where reads begin to fail. Names
    // fill the 11 characters of a slot without a dot, as in FILE1000TXT.
    for (int i = 0; i < 17; ++i) {  // 16 slots to a sector
        builder.add_slot(test_kit::directory_slot("FILE" + std::to_string(1000 + i) + "TXT", 0));
    }
    auto opened = host::ImageDrive::mount(
        std::make_unique<FailingDisk>(builder.build(), root_at + 512, DeviceFault::general_failure));
    ASSERT_TRUE(opened.drive);
    const auto listing = drive_test::list(*opened.drive);
    // The entries of the first sector must come out before the fault. A single read spanning both
    // sectors would fail whole and lose them.
    EXPECT_EQ(listing.entries.size(), 16u);
    EXPECT_EQ(listing.end.fault, DeviceFault::general_failure);
}

TEST(HostImageFile, ShorterThanItsClaimedSizeGivesAGeneralFailure)
{
    test_kit::TempFolder folder;
    const Image image = good_disk().build();
    // Keeps the boot sector and both FATs but nothing of the root directory.
    test_kit::write_file(folder / "short.img", std::span(image).first(root_at));
    host::UniqueFd fd(::open((folder / "short.img").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    // The size was taken when the disk was opened; the file has shrunk since.
    auto opened =
        host::ImageDrive::mount(std::make_unique<host::HostSectorSource>(std::move(fd), image.size(), "short.img"));
    ASSERT_TRUE(opened.drive);
    // Passes because the FATs are in the file. The mount accepted the claimed full size, so the
    // missing part shows only when the search reads the root.
    EXPECT_TRUE(opened.drive->free_space().ok());
    const auto end = drive_test::list(*opened.drive).end;
    EXPECT_EQ(end.fault, DeviceFault::general_failure);
    EXPECT_EQ(end.detail, "short.img: ends before its last sector");
}

}  // namespace
