// Flux images (HFE v1 and v3, SCP, KryoFlux streams) made by the test kit's
// encoder from FAT images of the kit's builder: each reads to the same
// listing, bytes free and sectors as the plain image, with jitter and drift
// in the flux, FM coding and a double-stepped 40-track disk among them; the
// faults of single sectors give their error or their report; damaged files
// give an error and never crash.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "host/drives/drive_wiring.hpp"
#include "host/drives/flux_image.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/drives/image_drive.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/flux_image_writer.hpp"
#include "tests/kit/memory_bound.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using host::SectorCondition;
using machine::DeviceFault;
using test_kit::FluxDiskShape;
using test_kit::SectorFault;
using test_kit::SectorFaultKind;

// Checks that flux images read as the plain sector image they were made from. shape_of turns a
// format name into a disk shape, write_flux stores it in the container this enum picks, and
// read_disk opens the result and gathers fault, listing, free space and sector report into one
// DiskReading. The sound and faulty suites compare two such readings made from the same image
// bytes, the plain one being the yardstick. The remaining tests cut or patch container bytes, feed
// the track reader directly, or look at rereading, memory use, the signal mask and the wiring of
// stream files.
enum class Container { hfe, hfe3, scp, kryoflux };

// The outcome of one read_disk call. On a fault, entries and free_space stay empty, but conditions
// and remark may still be filled, because they are taken before the first read that can fail on an
// open drive.
struct DiskReading {
    DeviceFault fault = DeviceFault::none;
    std::string detail;
    std::vector<drive_test::Found> entries;
    machine::FreeSpace free_space;
    std::vector<host::SectorCondition> conditions;
    std::string remark;
};

// Opens the path as a user's drive would be opened and stops at the first fault, in the order
// open, free space, listing. The tests' expected details depend on that order.
DiskReading read_disk(const fs::path& image)
{
    DiskReading reading;
    auto opened = host::open_host_drive(image);
    if (!opened.drive) {
        // No drive means no medium report either: a disk whose boot sector is unreadable gives a
        // fault and a detail but empty conditions.
        return {opened.fault, opened.detail, {}, {}, {}, {}};
    }
    // The cast fails for a drive that is not an image, such as a folder drive, and an image drive
    // may have no report; in both cases conditions and remark stay empty.
    if (const auto* drive = dynamic_cast<host::ImageDrive*>(opened.drive.get());
        drive != nullptr && drive->medium_condition() != nullptr) {
        reading.conditions = drive->medium_condition()->sectors;
        reading.remark = drive->medium_condition()->remark;
    }
    const auto space = opened.drive->free_space();
    // Returning here keeps the sector report gathered above, which the cases with an unreadable
    // root or FAT sector may need beside the fault.
    if (!space.ok()) {
        reading.fault = space.fault;
        reading.detail = space.detail;
        return reading;
    }
    const auto listing = drive_test::list(*opened.drive);
    if (!listing.end.ok()) {
        reading.fault = listing.end.fault;
        reading.detail = listing.end.detail;
        return reading;
    }
    reading.entries = listing.entries;
    reading.free_space = space.value;
    return reading;
}

// A disk with a volume label, a few files and a folder.
std::vector<std::uint8_t> fat_disk(const std::string& format)
{
    // Five root entries, the label among them, because drive_test::list searches with a mask that
    // includes labels, hidden files and folders. Other tests rely on the count of 5. The files are
    // small enough for the 160K format.
    test_kit::FatImageBuilder builder(test_kit::floppy_format(format));
    builder.add("FLUXDISK   ", 0x08)
        .add("README  TXT", 0x20, 1234, 0x6000, 0x5A21)
        .add("GAME    EXE", 0x20, 40000, 0x7000, 0x5A22)
        .add("SAVES      ", 0x10, 0, 0x7100, 0x5A23)
        .add("HIDDEN  SYS", 0x27, 512, 0x7200, 0x5A24);
    return builder.build();
}

// Derives the geometry from the format table, so image and flux layout cannot disagree. The
// remaining fields keep the defaults of FluxDiskShape until a test sets them.
FluxDiskShape shape_of(const std::string& format)
{
    const auto& layout = test_kit::floppy_format(format);
    FluxDiskShape shape;
    shape.image = fat_disk(format);
    shape.heads = layout.heads;
    shape.sectors_per_track = layout.sectors_per_track;
    // For 1.44M this is 2880 / (2 * 18) = 80, for 360K it is 720 / (2 * 9) = 40.
    shape.cylinders = layout.total_sectors / (layout.heads * layout.sectors_per_track);
    // The sector count stands in for the density: 36 sectors of 2.88M give 1000, 18 of 1.44M and
    // 15 of 1.2M give 500, 8 or 9 give 250.
    shape.data_rate_kbps = layout.sectors_per_track > 18 ? 1000 : layout.sectors_per_track > 10 ? 500 : 250;
    return shape;
}

// Writes the disk as the container holds it; the path to give the drive.
fs::path write_flux(const FluxDiskShape& shape, Container container, const fs::path& folder)
{
    // Both HFE versions use the same file name, so a reader has to tell them apart by content.
    // Since names are fixed per container, a second call with the same folder replaces the earlier
    // image.
    switch (container) {
    case Container::hfe:
        test_kit::write_file(folder / "disk.hfe", test_kit::hfe_image(shape));
        return folder / "disk.hfe";
    case Container::hfe3:
        test_kit::write_file(folder / "disk.hfe", test_kit::hfe_image(shape, true));
        return folder / "disk.hfe";
    case Container::scp:
        test_kit::write_file(folder / "disk.scp", test_kit::scp_image(shape));
        return folder / "disk.scp";
    case Container::kryoflux:
        fs::create_directory(folder / "disk");
        // The disk becomes many stream files, and the writer returns the path that stands for
        // them. They get a folder of their own, away from the plain image.
        return test_kit::write_kryoflux_streams(shape, folder / "disk");
    }
    // Reached only with a value outside the enum, as each case above returns.
    return {};
}

// One row of the sound suite. The rows are filled by position, so a new field belongs at the end,
// with a default that leaves the older rows as they are.
struct SoundCase {
    const char* what;
    Container container;
    const char* format;
    bool fm = false;
    bool double_stepped = false;
    double jitter_ns = 0;
    double drift = 0;
    bool scp_side_numbers = false;
};

class SoundFluxImages : public testing::TestWithParam<SoundCase> {
protected:
    // Each test gets a fresh fixture and so its own folder, which keeps the fixed file names of
    // different cases apart.
    test_kit::TempFolder folder_;
};

TEST_P(SoundFluxImages, ReadAsThePlainImage)
{
    const SoundCase& c = GetParam();
    FluxDiskShape shape = shape_of(c.format);
    shape.fm = c.fm;
    shape.double_stepped = c.double_stepped;
    shape.jitter_ns = c.jitter_ns;
    shape.drift = c.drift;
    shape.scp_side_numbers = c.scp_side_numbers;
    // The plain file holds the very bytes the flux is encoded from, so a difference between the
    // two readings comes from the flux side.
    test_kit::write_file(folder_ / "plain.img", shape.image);
    const DiskReading plain = read_disk(folder_ / "plain.img");
    ASSERT_EQ(plain.fault, DeviceFault::none) << plain.detail;
    // Without this check, two empty listings would compare equal and the test would prove nothing.
    ASSERT_EQ(plain.entries.size(), 5U);

    const DiskReading flux = read_disk(write_flux(shape, c.container, folder_.path()));
    EXPECT_EQ(flux.fault, DeviceFault::none) << flux.detail;
    EXPECT_EQ(flux.entries, plain.entries);
    EXPECT_EQ(flux.free_space, plain.free_space);
    // Jitter, drift and double stepping must not make a sound sector look weak or missing, so
    // equal listings alone are not enough.
    EXPECT_TRUE(flux.conditions.empty()) << flux.conditions.size() << " sectors weak or missing, the first on track "
                                         << (flux.conditions.empty() ? 0 : flux.conditions[0].cylinder);
    EXPECT_EQ(flux.remark, "");
}

// Jitter and drift are given only for SCP and KryoFlux. The rows spread the three data rates, FM
// coding and double stepping over the containers rather than trying each combination.
INSTANTIATE_TEST_SUITE_P(
    Containers, SoundFluxImages,
    testing::Values(SoundCase{"HfeOf1440K", Container::hfe, "1.44M"}, SoundCase{"Hfe3Of720K", Container::hfe3, "720K"},
                    SoundCase{"HfeOf360KDoubleStepped", Container::hfe, "360K", false, true},
                    SoundCase{"HfeOf360KInFm", Container::hfe, "360K", true},
                    SoundCase{"ScpOf1440KWithJitterAndDrift", Container::scp, "1.44M", false, false, 120, 0.03},
                    SoundCase{"ScpOf2880K", Container::scp, "2.88M", false, false, 40, 0.01},
                    SoundCase{"ScpOf360KDoubleStepped", Container::scp, "360K", false, true, 200, 0.02},
                    SoundCase{"ScpOf160KInFm", Container::scp, "160K", true, false, 250, 0.02},
                    SoundCase{"ScpOf180KDoubleSteppedNumberedBySides", Container::scp, "180K", false, true, 150, 0.02,
                              true},
                    SoundCase{"KryoFluxOf720KWithJitterAndDrift", Container::kryoflux, "720K", false, false, 250, 0.03},
                    SoundCase{"KryoFluxOf1200K", Container::kryoflux, "1.2M", false, false, 80, 0.02}),
    [](const testing::TestParamInfo<SoundCase>& param_info) { return std::string(param_info.param.what); });

// The root directory of a 720K disk begins at DOS sector 7: track 0, side 0,
// sector 8; its second sector, which the search of these few entries never
// reads, is sector 9. Sector 3 of track 10 lies in the files' data.
struct FaultCase {
    const char* what;
    Container container;
    // Cylinder, head, sector and kind, with sectors counted from 1. On a 720K disk {10, 1, 3} is
    // DOS sector (10 * 2 + 1) * 9 + 2 = 191, far behind the root directory, which ends at sector
    // 13.
    SectorFault fault;
    DeviceFault read_fault;  // of the listing
    // Without the file name, which the test puts in front, since it depends on the container.
    std::string detail;
    // The expected report, independent of read_fault: a bad sector that the listing never touches
    // is reported although the reading succeeds.
    std::vector<host::SectorCondition> conditions;
};

class FaultyFluxImages : public testing::TestWithParam<FaultCase> {
protected:
    test_kit::TempFolder folder_;
};

TEST_P(FaultyFluxImages, GiveTheirErrorAndReport)
{
    const FaultCase& c = GetParam();
    FluxDiskShape shape = shape_of("720K");
    // Moderate jitter and drift are added to each case, so that a fault has to be told from
    // ordinary unevenness in the flux.
    shape.jitter_ns = 150;
    shape.drift = 0.02;
    shape.faults = {c.fault};
    test_kit::write_file(folder_ / "plain.img", shape.image);
    const DiskReading plain = read_disk(folder_ / "plain.img");
    const fs::path image = write_flux(shape, c.container, folder_.path());
    const DiskReading flux = read_disk(image);
    EXPECT_EQ(flux.fault, c.read_fault);
    // A good reading must match the plain image in full. A failed one has no listing to compare,
    // so its message is checked instead, for example "disk.scp: track 0, side 0, sector 8: no
    // data".
    if (c.read_fault == DeviceFault::none) {
        EXPECT_EQ(flux.entries, plain.entries);
        EXPECT_EQ(flux.free_space, plain.free_space);
    } else {
        EXPECT_EQ(flux.detail, image.filename().string() + ": " + c.detail);
    }
    // Checked on both branches, because a fault in the listing does not excuse a wrong report.
    EXPECT_EQ(flux.conditions, c.conditions);
}

constexpr auto weak = SectorCondition::State::weak;
constexpr auto missing = SectorCondition::State::missing;

// A sector spoilt in one revolution is saved by another where the container holds several, but not
// in HFE, which has a single one; hence the same kind of fault reads in SCP and fails in HFE. The
// spoilt boot sector expects no conditions because the drive never opens. Sector 2 of track 0 is
// the first of the FAT, which the free space count needs.
INSTANTIATE_TEST_SUITE_P(Faults, FaultyFluxImages,
                         testing::Values(FaultCase{"ScpRootSpoiltInOneRevolutionReads",
                                                   Container::scp,
                                                   {0, 0, 8, SectorFaultKind::spoilt_once},
                                                   DeviceFault::none,
                                                   "",
                                                   {}},
                                         FaultCase{"KryoFluxRootSpoiltInOneRevolutionReads",
                                                   Container::kryoflux,
                                                   {0, 0, 8, SectorFaultKind::spoilt_once},
                                                   DeviceFault::none,
                                                   "",
                                                   {}},
                                         FaultCase{"ScpRootSpoiltInAllIsNoData",
                                                   Container::scp,
                                                   {0, 0, 8, SectorFaultKind::spoilt_always},
                                                   DeviceFault::general_failure,
                                                   "track 0, side 0, sector 8: no data",
                                                   {{0, 0, 8, missing}}},
                                         FaultCase{"KryoFluxBootSectorSpoiltInAllIsNoData",
                                                   Container::kryoflux,
                                                   {0, 0, 1, SectorFaultKind::spoilt_always},
                                                   DeviceFault::general_failure,
                                                   "track 0, side 0, sector 1: no data",
                                                   {}},
                                         FaultCase{"HfeRootSpoiltInItsOneRevolutionIsNoData",
                                                   Container::hfe,
                                                   {0, 0, 8, SectorFaultKind::spoilt_once},
                                                   DeviceFault::general_failure,
                                                   "track 0, side 0, sector 8: no data",
                                                   {{0, 0, 8, missing}}},
                                         FaultCase{"ScpWeakRootSectorReadsAndIsReported",
                                                   Container::scp,
                                                   {0, 0, 8, SectorFaultKind::weak},
                                                   DeviceFault::none,
                                                   "",
                                                   {{0, 0, 8, weak}}},
                                         FaultCase{"KryoFluxWeakDataSectorIsReported",
                                                   Container::kryoflux,
                                                   {10, 1, 3, SectorFaultKind::weak},
                                                   DeviceFault::none,
                                                   "",
                                                   {{10, 1, 3, weak}}},
                                         FaultCase{"ScpDataSectorMissingIsReportedOnly",
                                                   Container::scp,
                                                   {10, 1, 3, SectorFaultKind::spoilt_always},
                                                   DeviceFault::none,
                                                   "",
                                                   {{10, 1, 3, missing}}},
                                         FaultCase{"ScpDuplicateIdOfTheRootReadsTheGoodCopy",
                                                   Container::scp,
                                                   {0, 0, 8, SectorFaultKind::duplicate_id},
                                                   DeviceFault::none,
                                                   "",
                                                   {}},
                                         FaultCase{"HfeDuplicateIdOfTheFatReadsTheGoodCopy",
                                                   Container::hfe3,
                                                   {0, 0, 2, SectorFaultKind::duplicate_id},
                                                   DeviceFault::none,
                                                   "",
                                                   {}}),
                         [](const testing::TestParamInfo<FaultCase>& param_info) {
                             return std::string(param_info.param.what);
                         });

// Cut anywhere, a flux image reads wholly or gives an error with a detail.
TEST(DamagedFluxImages, CutShortReadWhollyOrFail)
{
    const test_kit::TempFolder folder;
    FluxDiskShape shape = shape_of("360K");
    // Two revolutions keep the files small, as each one is read again for every cut.
    shape.revolutions = 2;
    test_kit::write_file(folder / "plain.img", shape.image);
    const DiskReading plain = read_disk(folder / "plain.img");
    // The raw file is the stream of track 0, side 0 alone. On a 360K disk that track holds the
    // boot sector, both FATs in sectors 2 to 5 and the start of the root in sector 6.
    for (const auto& [name, whole] :
         {std::pair{"cut.scp", test_kit::scp_image(shape)}, std::pair{"cut.hfe", test_kit::hfe_image(shape)},
          std::pair{"cut.raw", test_kit::kryoflux_stream(shape, 0, 0)}}) {
        int failures = 0;
        // The step is a little over a nineteenth of the file, so there are at most 19 cuts
        // whatever its size. For 190000 bytes it is 10001, and the cuts fall at 3, 10004 and so on
        // up to 180021. The first cut leaves just three bytes.
        for (std::size_t keep = 3; keep < whole.size(); keep += whole.size() / 19 + 1) {
            test_kit::write_file(folder / name, std::vector<std::uint8_t>(
                                                    whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
            const DiskReading reading = read_disk(folder / name);
            if (reading.fault == DeviceFault::none) {
                // A partial listing without a fault is the outcome to rule out: success must mean
                // all the entries.
                EXPECT_EQ(reading.entries, plain.entries) << name << " cut to " << keep;
            } else {
                EXPECT_NE(reading.detail, "") << name << " cut to " << keep;
                ++failures;
            }
        }
        // Guards the test itself, since it would show nothing about errors if each cut still read
        // wholly.
        EXPECT_GT(failures, 0) << name;
    }
}

// Headers and tables that point anywhere, revolutions without flux.
TEST(DamagedFluxImages, TablesPointingAnywhereAreErrors)
{
    const test_kit::TempFolder folder;
    FluxDiskShape shape = shape_of("360K");
    shape.revolutions = 2;
    auto scp = test_kit::scp_image(shape);
    // Every track past the end, into the header, or with revolutions of no
    // flux or of flux past the end.
    for (std::size_t entry = 0; entry < 168; ++entry) {
        // The three values take turns: entry 0 gets 0xFFFFFFF0, entry 1 gets 4, entry 2 gets 0,
        // and so on. The high value also tempts a reader to overflow when it adds a length to a
        // 32-bit offset.
        const std::uint32_t at = entry % 3 == 0 ? 0xFFFF'FFF0U : entry % 3 == 1 ? 4U : 0U;
        for (unsigned b = 0; b < 4; ++b) {
            scp[16 + entry * 4 + b] = static_cast<std::uint8_t>(at >> (8 * b));
        }
    }
    test_kit::write_file(folder / "table.scp", scp);
    EXPECT_EQ(read_disk(folder / "table.scp").detail, "table.scp: no MFM or FM sector on the disk");

    auto empty_revolutions = test_kit::scp_image(shape);
    // The table starts at byte 16, low byte first. Three of the four bytes are enough, as the
    // first track lies well below 16 MiB.
    const auto first =
        static_cast<std::uint32_t>(empty_revolutions[16] | empty_revolutions[17] << 8 | empty_revolutions[18] << 16);
    // The first revolution of track 0 holds no flux, the second's lies
    // past the end of the file.
    std::fill_n(empty_revolutions.begin() + static_cast<std::ptrdiff_t>(first + 4 + 4), 4, 0x00);
    // After the 4-byte track header come 12 bytes per revolution: duration, flux count and data
    // offset. So + 4 + 4 is the count of the first revolution, and + 4 + 12 + 8 the offset of the
    // second, which becomes 0xF0F0F0F0.
    std::fill_n(empty_revolutions.begin() + static_cast<std::ptrdiff_t>(first + 4 + 12 + 8), 4, 0xF0);
    test_kit::write_file(folder / "empty.scp", empty_revolutions);
    const DiskReading no_flux = read_disk(folder / "empty.scp");
    EXPECT_EQ(no_flux.fault, DeviceFault::general_failure);
    // The other tracks are intact, so the disk is still recognised as holding sectors, and the
    // error names the first one needed, the boot sector.
    EXPECT_EQ(no_flux.detail, "empty.scp: track 0, side 0, sector 1: no data");

    auto hfe = test_kit::hfe_image(shape);
    // Bytes 18 and 19 hold the position of the track list in blocks of 512 bytes, so 0xFFFF points
    // almost 32 MiB into the file.
    hfe[18] = 0xFF;  // the track list far past the end
    hfe[19] = 0xFF;
    test_kit::write_file(folder / "list.hfe", hfe);
    EXPECT_EQ(read_disk(folder / "list.hfe").detail, "list.hfe: HFE: the track list lies past the end of the file");
}

TEST(DamagedFluxImages, WrongScpChecksumIsRemarked)
{
    const test_kit::TempFolder folder;
    FluxDiskShape shape = shape_of("360K");
    auto scp = test_kit::scp_image(shape);
    // Changes one bit of the stored checksum, not of the data it covers. The disk therefore still
    // reads, and the mismatch appears only as a remark.
    scp[12] ^= 0x01;
    test_kit::write_file(folder / "sum.scp", scp);
    const DiskReading reading = read_disk(folder / "sum.scp");
    EXPECT_EQ(reading.fault, DeviceFault::none);
    EXPECT_TRUE(reading.remark.starts_with("SCP checksum ")) << reading.remark;
}

// Ten thousand IDs on one track, and a stream of nothing but overflows:
// the reading ends, with an error.
TEST(DamagedFluxImages, EndlessIdsAndOverflowsEnd)
{
    host::TrackSignal ids;
    for (int i = 0; i < 10000; ++i) {
        for (const unsigned raw : {0x4489U, 0x4489U, 0x4489U, 0x5554U}) {  // A1 A1 A1 FE
            // The highest bit goes first, as on the disk. The raw words hold clock and data cells
            // interleaved, 16 cells for 8 data bits, so 10000 IDs make 640000 cells.
            for (int bit = 15; bit >= 0; --bit) {
                ids.cells.push_back(static_cast<std::uint8_t>((raw >> bit) & 1U));
            }
        }
    }
    const auto found = host::read_track(ids);
    // The limit matters for memory and time: each mark could otherwise start a sector of its own
    // with nothing behind it.
    EXPECT_TRUE(found.sectors.size() <= host::largest_track_marks);

    // Each overflow only lengthens the transition to come, and none ever does, so no flux may
    // result. At 65536 ticks apiece, the 2^20 overflows add up to 2^36, more than 32 bits hold.
    std::vector<std::uint8_t> overflows(std::size_t{1} << 20, 0x0B);
    const host::TrackSignal stream = host::parse_kryoflux_stream(overflows);
    EXPECT_TRUE(stream.flux.empty());
    EXPECT_TRUE(host::read_track(stream).sectors.empty());
}

// A label run opens its drive twice; an image changed in between, or put
// in place of the other, is read afresh.
TEST(FluxImageRereading, ChangedImageIsReadAfresh)
{
    const test_kit::TempFolder folder;
    FluxDiskShape first = shape_of("360K");
    first.revolutions = 1;
    // A copy with the same geometry, so the two disks differ only in their files.
    FluxDiskShape second = first;
    test_kit::FatImageBuilder builder(test_kit::floppy_format("360K"));
    builder.add("OTHER   TXT", 0x20, 10);
    second.image = builder.build();
    test_kit::write_file(folder / "disk.scp", test_kit::scp_image(first));
    const DiskReading before = read_disk(folder / "disk.scp");
    // Reading an unchanged file again has to give the same listing, whether or not an earlier
    // result was kept.
    EXPECT_EQ(read_disk(folder / "disk.scp").entries, before.entries);
    // Overwrites the file under the same path, so a result remembered by path alone would still
    // show the first disk.
    test_kit::write_file(folder / "disk.scp", test_kit::scp_image(second));
    const DiskReading after = read_disk(folder / "disk.scp");
    ASSERT_EQ(after.entries.size(), 1U);
    EXPECT_EQ(after.entries[0].name, "OTHER.TXT");
    test_kit::write_file(folder / "new.scp", test_kit::scp_image(first));
    // Replaces the directory entry with another file instead of rewriting the old one. The last
    // disk read was the second, so getting the first one's entries proves a fresh reading.
    fs::rename(folder / "new.scp", folder / "disk.scp");
    EXPECT_EQ(read_disk(folder / "disk.scp").entries, before.entries);
}

// A revolution of 16 million transitions (32 MB), read in a child process
// whose address space is held to 128 MiB: the reading ends within the
// bound, with an error, and the child is not killed.
TEST(DamagedFluxImages, EndlessRevolutionIsReadWithinBoundedMemory)
{
    const test_kit::TempFolder folder;
    constexpr std::uint32_t transitions = 16U << 20;
    // A 16-byte file header and 168 table entries of 4 bytes make 688 bytes. Zero entries stand
    // for absent tracks, so only track 0 is filled in.
    std::vector<std::uint8_t> scp(16 + 168 * 4, 0);
    std::copy_n("SCP", 3, scp.begin());
    scp[5] = 1;  // one revolution of track 0
    // The track data follows the table directly: 688 is 0x02B0, so the bytes are B0 and 02.
    scp[16] = static_cast<std::uint8_t>(scp.size());
    scp[17] = static_cast<std::uint8_t>(scp.size() >> 8);
    const std::size_t header = scp.size();
    scp.insert(scp.end(), {'T', 'R', 'K', 0});
    // Duration in ticks, flux count and data offset, low byte first. The duration is 16777216 * 80
    // = 1342177280, which still fits in 32 bits. The offset counts from the track header: 4 bytes
    // plus these 12 give 16.
    for (const std::uint32_t field : {transitions * 80U, transitions, 16U}) {
        for (unsigned b = 0; b < 4; ++b) {
            scp.push_back(static_cast<std::uint8_t>(field >> (8 * b)));
        }
    }
    // Confirms that the flux really starts 16 bytes after the track header, as the offset field
    // says.
    ASSERT_EQ(scp.size(), header + 16);
    scp.resize(scp.size() + std::size_t{transitions} * 2);
    for (std::size_t i = header + 16; i < scp.size(); i += 2) {
        // Flux words are stored high byte first, unlike the fields above, so the 80 goes into the
        // second byte and the first stays zero.
        scp[i + 1] = 80;  // 2 microseconds at 25 ns
    }
    test_kit::write_file(folder / "long.scp", scp);

    // The bound applies to a whole process, so a child takes it and the test program goes on
    // without one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set before the image is opened, so that it covers all the memory the reading asks for.
        test_kit::bound_address_space(std::size_t{128} << 20);
        // The child must leave through _exit on each path. Returning or throwing would run the
        // rest of the test program a second time, and a plain exit would flush output buffers
        // copied from the parent.
        try {
            const auto opened = host::open_host_drive(folder / "long.scp");
            ::_exit(opened.drive == nullptr && opened.fault != DeviceFault::none ? 0 : 1);
        } catch (...) {
            ::_exit(2);  // out of memory: the child goes no further
        }
    }
    // The child's status tells the outcomes apart: 0 for an error reported as wanted, 1 for an
    // opened drive or a missing fault, 2 for an exception such as bad_alloc. A signal shows up as
    // not exited at all.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The tracks are decoded by threads that take no signals; the thread that
// reads the image keeps the signals it takes (Ctrl-C, a closed terminal).
TEST(FluxImageThreads, ReadingLeavesTheSignalMaskAsItWas)
{
    const test_kit::TempFolder folder;
    FluxDiskShape shape = shape_of("360K");
    shape.revolutions = 1;
    test_kit::write_file(folder / "disk.hfe", test_kit::hfe_image(shape));
    sigset_t before;
    sigset_t after;
    // With a null set the call changes nothing and only stores the current mask; the first
    // argument is then ignored.
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    // The reading has to stand between the two queries, and the count of 5 shows that the tracks
    // were really decoded.
    EXPECT_EQ(read_disk(folder / "disk.hfe").entries.size(), 5U);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    // sigset_t has no comparison of its own, so membership is compared signal by signal. Comparing
    // with the earlier mask, not with an empty one, lets the test run under a parent that blocks
    // some of them.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD}) {
        EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number)) << signal_number;
    }
}

// KryoFlux stream files wire as the disk they were read from, and as one
// image of a box beside sector and flux images.
TEST(FluxImageWiring, StreamFolderIsOneDiskAndOneImageOfABox)
{
    const test_kit::TempFolder folder;
    FluxDiskShape shape = shape_of("360K");
    shape.revolutions = 2;
    fs::create_directory(folder / "streams");
    test_kit::write_kryoflux_streams(shape, folder / "streams");
    const std::vector<std::string> streams{(folder / "streams").string()};
    const auto one = host::wire_drive(streams);
    ASSERT_TRUE(std::holds_alternative<host::DriveWiring>(one));
    // The wiring names the folder itself, not one of its streams, and opening that path gives the
    // disk's five entries.
    EXPECT_EQ(std::get<host::DriveWiring>(one).path, folder / "streams");
    EXPECT_EQ(read_disk(folder / "streams").entries.size(), 5U);
    // With anything else beside the streams it is a folder drive, as before.
    test_kit::write_file((folder / "streams" / "notes.txt").string(), std::vector<std::uint8_t>{'n'});
    // 40 tracks of 2 sides make 80 streams, plus the notes. The path is the same as before, so the
    // choice between disk and folder depends on what lies in it at the time.
    EXPECT_EQ(read_disk(folder / "streams").entries.size(), 81U) << "80 stream files and the notes";

    fs::create_directory(folder / "box");
    test_kit::write_file(folder.path() / "box" / "disk1.img", shape.image);
    test_kit::write_file(folder / "box" / "disk2.scp", test_kit::scp_image(shape));
    // The prefix sets this disk's 80 streams apart from the other images in the folder; together
    // they must count as one image.
    test_kit::write_kryoflux_streams(shape, folder / "box", "disk3-");
    test_kit::write_file(folder / "box" / "disk4.hfe", test_kit::hfe_image(shape));
    const std::vector<std::string> box{(folder / "box").string()};
    const auto wired = host::wire_drive(box);
    ASSERT_TRUE(std::holds_alternative<host::DriveWiring>(wired));
    const auto& images = std::get<host::DriveWiring>(wired).box;
    ASSERT_TRUE(images);
    // The order is part of the check: the images come sorted by name, and the stream set is
    // represented by the file of track 0, side 0.
    const std::vector<fs::path> expected{folder.path() / "box" / "disk1.img", folder / "box" / "disk2.scp",
                                         folder / "box" / "disk3-00.0.raw", folder / "box" / "disk4.hfe"};
    EXPECT_EQ(images->images, expected);
    // Being listed is not enough: each path, the single stream file included, has to open as the
    // whole disk. The first round compares disk1.img with itself, the others compare the flux
    // images with it.
    for (const fs::path& image : images->images) {
        EXPECT_EQ(read_disk(image).entries, read_disk(folder.path() / "box" / "disk1.img").entries) << image;
    }
}

}  // namespace
