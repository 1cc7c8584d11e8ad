// Archived disk images (ImageDisk, TeleDisk, CopyQM, CFI and the other
// formats LibDsk writes), made from an mtools image by LibDsk's dsktrans and
// packed with gzip: each reads to the same listing and bytes free as the
// plain image; damaged ones give their error and never crash the program.
// Skipped where mtools, dsktrans or gzip is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "host/drives/archive_child.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/system/unique_fd.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/archived_images.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using machine::DeviceFault;
using test_kit::ImdMark;

struct DiskReading {
    DeviceFault fault = DeviceFault::none;  // of the open, the free space or the search
    std::string detail;
    std::vector<drive_test::Found> entries;
    machine::FreeSpace free_space;
};

DiskReading read_disk(const fs::path& image)
{
    DiskReading reading;
    auto opened = host::open_host_drive(image);
    if (!opened.drive) {
        return {opened.fault, opened.detail, {}, {}};
    }
    const auto space = opened.drive->free_space();
    if (!space.ok()) {
        return {space.fault, space.detail, {}, {}};
    }
    const auto listing = drive_test::list(*opened.drive);
    if (!listing.end.ok()) {
        return {listing.end.fault, listing.end.detail, {}, {}};
    }
    return {DeviceFault::none, {}, listing.entries, space.value};
}

struct FormatCase {
    const char* what;
    const char* dsktrans_type;  // nullptr: the plain image itself
    const char* name;
    bool gzipped;
    const char* compression = nullptr;  // dsktrans -ocomp
};

// Every kind of image the drives read, as the tests make them.
const std::vector<FormatCase> image_formats{
    {"ImageDisk", "imd", "disk.imd", false},
    {"TeleDisk", "tele", "disk.td0", false},
    {"CopyQm", "copyqm", "disk.cqm", false},
    {"Cfi", "cfi", "disk.cfi", false},
    {"CpcEmu", "dsk", "disk.dsk", false},
    {"ExtendedCpcEmu", "edsk", "disk.edsk", false},
    {"LibDskBlockStore", "ldbs", "disk.ldbs", false},
    {"QuickReleaseSectorTransfer", "qrst", "disk.qrst", false},
    {"YazeYdsk", "ydsk", "disk.ydsk", false},
    {"Jv3", "jv3", "disk.jv3", false},
    {"ImageDiskSqueezed", "imd", "disk.imd", false, "sq"},
    {"LibDskBlockStoreSqueezed", "ldbs", "disk.ldbs", false, "sq"},
    {"ImageDiskGzipped", "imd", "disk.imd", true},
    {"TeleDiskGzipped", "tele", "disk.td0", true},
    {"CfiGzipped", "cfi", "disk.cfi", true},
    {"PlainGzipped", nullptr, "", true},
};

class ArchivedImages : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::mtools_available() || !test_kit::archive_tools_available()) {
            GTEST_SKIP() << "mtools, dsktrans (libdsk-utils) or gzip is not installed";
        }
    }

    // A plain image of `format` ("360", "1440", ...) with a few files on it.
    fs::path plain_disk(const std::string& format)
    {
        const fs::path image = folder_ / ("plain" + format + ".img");
        EXPECT_TRUE(test_kit::make_floppy(image, format, "ARCHIVED",
                                          {{"COMMAND.COM", std::string(25307, 'c')},
                                           {"README.TXT", "read me\r\n"},
                                           {"GAME.EXE", std::string(70000, 'g')}}));
        return image;
    }

    fs::path archived(const fs::path& plain, const std::string& type, const std::string& name,
                      const std::string& compression = {})
    {
        const fs::path image = folder_ / name;
        EXPECT_TRUE(test_kit::convert_image(plain, image, type, compression)) << type;
        return image;
    }

    // The image of `format` made from `plain`, gzipped if the format is.
    fs::path image_of(const fs::path& plain, const FormatCase& format)
    {
        fs::path image = format.dsktrans_type ? archived(plain, format.dsktrans_type, format.name,
                                                         format.compression ? format.compression : "")
                                              : plain;
        if (format.gzipped) {
            const fs::path packed = folder_ / (image.filename().string() + ".gz");
            EXPECT_TRUE(test_kit::gzip_file(image, packed));
            fs::remove(image);
            image = packed;
        }
        return image;
    }

    test_kit::TempFolder folder_;
};

class ArchivedFormats : public ArchivedImages,
                        public testing::WithParamInterface<std::tuple<FormatCase, const char*>> {};

TEST_P(ArchivedFormats, ReadAsThePlainImage)
{
    const auto& [format, floppy] = GetParam();
    const fs::path plain = plain_disk(floppy);
    const DiskReading expected = read_disk(plain);
    ASSERT_EQ(expected.fault, DeviceFault::none);
    ASSERT_EQ(expected.entries.size(), 4u);
    ASSERT_EQ(static_cast<double>(expected.free_space.sectors_per_cluster) * expected.free_space.free_clusters *
                  expected.free_space.bytes_per_sector,
              std::stod(test_kit::bytes_free(plain)));

    const fs::path image = image_of(plain, format);
    const DiskReading reading = read_disk(image);
    EXPECT_EQ(reading.fault, DeviceFault::none) << reading.detail;
    EXPECT_EQ(reading.entries, expected.entries);
    EXPECT_EQ(reading.free_space, expected.free_space);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchivedFormats,
                         testing::Combine(testing::ValuesIn(image_formats), testing::Values("360", "1440")),
                         [](const testing::TestParamInfo<ArchivedFormats::ParamType>& param_info) {
                             return std::string(std::get<0>(param_info.param).what) + "Of" +
                                    std::get<1>(param_info.param) + "K";
                         });

// The ImageDisk image of a 360K disk: boot sector (track 0, side 0, sector 1),
// FATs in sectors 2 to 5, the root directory from sector 6 (its first sector
// holds the end mark of these few entries, so the search reads no further).
struct MarkCase {
    const char* what;
    int sector;
    ImdMark mark;
    const char* detail;
};

class MarkedSectors : public ArchivedImages, public testing::WithParamInterface<MarkCase> {};

TEST_P(MarkedSectors, AreReadErrorsNamingTheirPlace)
{
    const fs::path imd = archived(plain_disk("360"), "imd", "disk.imd");
    const auto marked = test_kit::mark_imd_sector(test_kit::file_bytes(imd), 0, 0, GetParam().sector, GetParam().mark);
    ASSERT_TRUE(marked);
    test_kit::write_bytes(imd, *marked);
    const DiskReading reading = read_disk(imd);
    EXPECT_EQ(reading.fault, DeviceFault::general_failure);
    EXPECT_EQ(reading.detail, GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedSectors,
    testing::Values(
        MarkCase{"BootSectorUnread", 1, ImdMark::unavailable, "disk.imd: track 0, side 0, sector 1: no data"},
        MarkCase{"FatWithCrcError", 2, ImdMark::data_error, "disk.imd: track 0, side 0, sector 2: CRC error"},
        MarkCase{"FatUnread", 3, ImdMark::unavailable, "disk.imd: track 0, side 0, sector 3: no data"},
        MarkCase{"RootUnread", 6, ImdMark::unavailable, "disk.imd: track 0, side 0, sector 6: no data"},
        MarkCase{"RootWithCrcError", 6, ImdMark::data_error, "disk.imd: track 0, side 0, sector 6: CRC error"}),
    [](const testing::TestParamInfo<MarkCase>& param_info) { return std::string(param_info.param.what); });

TEST_F(ArchivedImages, SecondFatUnreadIsNoErrorAsOnDos)
{
    const fs::path imd = archived(plain_disk("360"), "imd", "disk.imd");
    const auto marked = test_kit::mark_imd_sector(test_kit::file_bytes(imd), 0, 0, 5, ImdMark::unavailable);
    ASSERT_TRUE(marked);
    test_kit::write_bytes(imd, *marked);
    EXPECT_EQ(read_disk(imd).fault, DeviceFault::none);
}

// Cut anywhere, an archive either still holds the whole system area and
// reads as the plain image, or gives an error with a detail line.
TEST_F(ArchivedImages, TruncatedArchivesReadWhollyOrFail)
{
    const fs::path plain = plain_disk("360");
    const DiskReading expected = read_disk(plain);
    for (const auto& [type, name] : {std::pair{"imd", "cut.imd"}, {"tele", "cut.td0"}, {"copyqm", "cut.cqm"}}) {
        const std::string whole = test_kit::file_bytes(archived(plain, type, name));
        int failures = 0;
        for (std::size_t keep = 0; keep < whole.size(); keep += whole.size() / 23 + 1) {
            test_kit::write_bytes(folder_ / name, std::string_view(whole).substr(0, keep));
            const DiskReading reading = read_disk(folder_ / name);
            if (reading.fault == DeviceFault::none) {
                EXPECT_EQ(reading.entries, expected.entries) << name << " cut to " << keep;
                EXPECT_EQ(reading.free_space, expected.free_space) << name << " cut to " << keep;
            } else {
                ++failures;
            }
        }
        EXPECT_GT(failures, 0) << name;
    }
}

TEST_F(ArchivedImages, CopyQmThatBringsLibDskDownIsAReadError)
{
    // LibDsk 1.5.9 crashes opening a CopyQM image cut after its header.
    const std::string whole = test_kit::file_bytes(archived(plain_disk("360"), "copyqm", "disk.cqm"));
    test_kit::write_bytes(folder_ / "cut.cqm", std::string_view(whole).substr(0, whole.size() / 2));
    const DiskReading reading = read_disk(folder_ / "cut.cqm");
    EXPECT_EQ(reading.fault, DeviceFault::general_failure);
    EXPECT_EQ(reading.detail, "cut.cqm: LibDsk broke off reading this image");
}

// LibDsk's own word on a squeezed image it could not unpack, and the step.
TEST_F(ArchivedImages, DamagedSqueezedImageSaysWhatLibDskFailedAt)
{
    const std::string whole = test_kit::file_bytes(archived(plain_disk("360"), "imd", "disk.imd", "sq"));
    test_kit::write_bytes(folder_ / "cut.imd", std::string_view(whole).substr(0, whole.size() / 2));
    EXPECT_EQ(read_disk(folder_ / "cut.imd").detail, "cut.imd: LibDsk open: file ends too soon");
    std::string wrong_sum = whole;
    wrong_sum[2] = static_cast<char>(wrong_sum[2] ^ 0x55);  // the checksum of the unpacked bytes
    test_kit::write_bytes(folder_ / "sum.imd", wrong_sum);
    EXPECT_EQ(read_disk(folder_ / "sum.imd").detail, "sum.imd: LibDsk open: Compressed file is corrupt");
}

TEST_F(ArchivedImages, DamagedGzipIsAReadError)
{
    const fs::path plain = plain_disk("1440");
    ASSERT_TRUE(test_kit::gzip_file(plain, folder_ / "disk.img.gz"));
    const std::string whole = test_kit::file_bytes(folder_ / "disk.img.gz");
    test_kit::write_bytes(folder_ / "cut.img.gz", std::string_view(whole).substr(0, whole.size() - 8));
    const DiskReading reading = read_disk(folder_ / "cut.img.gz");
    EXPECT_EQ(reading.fault, DeviceFault::general_failure);
    EXPECT_EQ(reading.detail, "cut.img.gz: gzip: unexpected end of file");
}

TEST_F(ArchivedImages, GzipUnpackingToMoreThan64MiBIsRefused)
{
    const fs::path big = folder_ / "big.img";
    test_kit::write_bytes(big, "");
    fs::resize_file(big, (std::uintmax_t{64} << 20) + 512);
    ASSERT_TRUE(test_kit::gzip_file(big, folder_ / "big.img.gz"));
    const DiskReading reading = read_disk(folder_ / "big.img.gz");
    EXPECT_EQ(reading.fault, DeviceFault::general_failure);
    EXPECT_EQ(reading.detail, "big.img.gz: more than 64 MiB when unpacked");
}

TEST_F(ArchivedImages, FileThatIsNoDiskImageIsUnknownMedia)
{
    test_kit::write_bytes(folder_ / "notes.txt", std::string(4000, 'n'));
    EXPECT_EQ(read_disk(folder_ / "notes.txt").fault, DeviceFault::unknown_media);
    const fs::path cpm = folder_ / "cpm.imd";
    test_kit::write_bytes(folder_ / "cpm.img", std::string(368640, '\xE5'));
    ASSERT_TRUE(test_kit::convert_image(folder_ / "cpm.img", cpm, "imd"));
    EXPECT_EQ(read_disk(cpm).fault, DeviceFault::unknown_media) << "an ImageDisk image of a disk without FAT";
}

// ---- an image is only ever read ------------------------------------------

// All that a write or a touch would change: the bytes and both time stamps.
struct FileState {
    std::string bytes;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};

FileState state_of(const fs::path& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {test_kit::file_bytes(file), ns(info.st_mtim), ns(info.st_ctim)};
}

std::vector<std::string> entries_of(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// The reading child's temporary files go where $TMPDIR says: here into a
// folder of the test's own, which must be empty after every read.
class ImagesLeftAlone : public ArchivedImages {
protected:
    void SetUp() override
    {
        ArchivedImages::SetUp();
        if (const char* old = std::getenv("TMPDIR")) {
            old_tmpdir_ = old;
        }
        fs::create_directory(tmpdir_);
        ::setenv("TMPDIR", tmpdir_.c_str(), 1);
    }
    void TearDown() override
    {
        if (old_tmpdir_) {
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    // Reads `image` as a label run reads it and checks that nothing of it,
    // nor anything in $TMPDIR, changed; the reading, for more checks.
    DiskReading read_untouched(const fs::path& image, const std::string& what)
    {
        // An old time stamp, so that a rewrite within the second shows too.
        fs::last_write_time(image, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        const FileState before = state_of(image);
        DiskReading reading = read_disk(image);
        EXPECT_TRUE(state_of(image) == before) << what << " was changed by its reading";
        EXPECT_EQ(entries_of(tmpdir_), std::vector<std::string>{}) << what << " left files in $TMPDIR";
        return reading;
    }

    fs::path tmpdir_ = folder_ / "tmp";
    std::optional<std::string> old_tmpdir_;
};

class EveryImageKind : public ImagesLeftAlone, public testing::WithParamInterface<FormatCase> {};

// Sound, with a few bytes changed here and there, and cut short.
TEST_P(EveryImageKind, IsReadWithoutChangingItOrLeavingAnything)
{
    const fs::path image = image_of(plain_disk("360"), GetParam());
    ASSERT_EQ(read_untouched(image, "the sound image").fault, DeviceFault::none);
    const std::string sound = test_kit::file_bytes(image);
    std::mt19937 chance(17);
    for (int variant = 0; variant < 12; ++variant) {
        std::string damaged = sound;
        if (variant == 11) {
            damaged.resize(damaged.size() / 2);
        }
        for (int change = 0; change < 4 && variant < 11; ++change) {
            damaged[chance() % damaged.size()] = static_cast<char>(chance());
        }
        test_kit::write_bytes(image, damaged);
        (void)read_untouched(image, "damaged image " + std::to_string(variant));
    }
}

std::vector<FormatCase> every_image_kind()
{
    std::vector<FormatCase> kinds = image_formats;
    kinds.push_back({"Plain", nullptr, "", false});
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryImageKind, testing::ValuesIn(every_image_kind()),
                         [](const testing::TestParamInfo<FormatCase>& param_info) {
                             return std::string(param_info.param.what);
                         });

constexpr std::size_t runs_per_mib = (std::size_t{1} << 20) / 255;

TEST_F(ImagesLeftAlone, SqueezedImageUnpackingPast64MiBIsRefused)
{
    test_kit::write_bytes(folder_ / "filler.imd", test_kit::squeezed_filler(65 * runs_per_mib));
    const DiskReading reading = read_untouched(folder_ / "filler.imd", "the squeezed filler");
    EXPECT_EQ(reading.fault, DeviceFault::general_failure);
    EXPECT_EQ(reading.detail, "filler.imd: more than 64 MiB when unpacked");
}

TEST_F(ImagesLeftAlone, ChildStoppedWhileUnpackingLeavesNothing)
{
    test_kit::write_bytes(folder_ / "filler.imd", test_kit::squeezed_filler(60 * runs_per_mib));
    const host::UniqueFd image(::open((folder_ / "filler.imd").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(image.valid());
    // Unpacking 60 MiB takes LibDsk far longer than this.
    const auto reading = host::read_archive_apart(image.get(), fs::file_size(folder_ / "filler.imd"), nullptr,
                                                  std::chrono::milliseconds(100));
    EXPECT_EQ(reading.detail, "LibDsk took too long over this image");
    EXPECT_EQ(entries_of(tmpdir_), std::vector<std::string>{});
}

}  // namespace
