// A host folder as the disk in a drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

#include "host/drives/host_drive_bay.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace attribute = machine::attribute;
namespace fs = std::filesystem;
using drive_test::Found;

// Fills a temporary host folder with files, directories and links, opens it as a drive and checks
// what a DOS search reports for them. Each test changes the folder through the helpers, then lists
// it through open() or only_entry(), and compares names, attributes, dates and sizes with values
// worked out by hand. The folder belongs to the fixture, so each test starts with an empty one.
// Tests that depend on user rights or on the file system first probe for them and skip where the
// host cannot provide the case.
class FolderDrive : public testing::Test {
protected:
    // Writes size bytes of 'x', replacing a file of the same name. The stream closes on return, so
    // the full size is on disk before a search looks at it.
    void make_file(const std::string& name, std::size_t size = 0) const
    {
        std::ofstream out(folder_ / name, std::ios::binary);
        out << std::string(size, 'x');
    }

    // Sets access and modification time together, to whole seconds, on the entry itself and not on
    // what a link leads to. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    void set_mtime(const std::string& name, std::time_t when) const
    {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Reads back what the file system really kept, which may differ from what was asked for. Gives
    // -1 if the entry cannot be examined.
    [[nodiscard]] std::time_t stored_mtime(const std::string& name) const
    {
        struct stat info {};
        return ::lstat((folder_ / name).c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
    }

    // A fault is recorded without ending the test, since a function with a return value cannot use
    // ASSERT.
    std::unique_ptr<machine::Drive> open() const
    {
        auto opened = host::open_host_drive(folder_.path());
        EXPECT_EQ(opened.fault, machine::DeviceFault::none);
        return std::move(opened.drive);
    }

    // For tests that put a single entry in the folder. With no entry it returns a blank Found
    // after the recorded failure, so front() is not called on an empty list.
    [[nodiscard]] Found only_entry() const
    {
        const auto listing = drive_test::list(*open());
        EXPECT_EQ(listing.entries.size(), 1u);
        return listing.entries.empty() ? Found{} : listing.entries.front();
    }

    test_kit::TempFolder folder_;
};

TEST_F(FolderDrive, ListsEveryEntryByHostNameUnderShortNames)
{
    make_file("zeta.txt", 10);
    make_file("Alpha.TXT", 2000);
    make_file("Long File Name.txt", 1);
    make_file("Long File Names.txt", 2);
    make_file(".profile", 3);
    fs::create_directory(folder_ / "sub");

    const auto listing = drive_test::list(*open());
    // The order follows the host names, not the short ones. A leading dot and blanks are dropped,
    // and a name that does not fit 8.3 is cut to six characters plus a number: both long names
    // shorten to LONGFI, so the second one gets ~2. "Alpha.TXT" fits once in capitals and needs no
    // number.
    EXPECT_EQ(drive_test::names_of(listing),
              (std::vector<std::string>{"PROFIL~1", "ALPHA.TXT", "LONGFI~1.TXT", "LONGFI~2.TXT", "SUB", "ZETA.TXT"}));
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
    // The lines below index up to entry 4, so a short list has to stop the test here.
    ASSERT_EQ(listing.entries.size(), 6u);
    // The dot that is missing from PROFIL~1 lives on as the hidden bit.
    EXPECT_EQ(listing.entries[0].attributes, attribute::hidden | attribute::archive);
    EXPECT_EQ(listing.entries[1].attributes, attribute::archive);
    EXPECT_EQ(listing.entries[1].size, 2000u);
    EXPECT_EQ(listing.entries[4].attributes, attribute::directory);
    EXPECT_EQ(listing.entries[4].size, 0u);
}

TEST_F(FolderDrive, EmptyFolderHasNoEntries)
{
    const auto listing = drive_test::list(*open());
    EXPECT_TRUE(listing.entries.empty()) << "no . or .. in the root of a drive";
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
}

TEST_F(FolderDrive, HiddenDirectoryHasBothBits)
{
    fs::create_directory(folder_ / ".git");
    // The comparison is exact, so a directory must not carry the archive bit that files get.
    EXPECT_EQ(only_entry().attributes, attribute::directory | attribute::hidden);
}

TEST_F(FolderDrive, FileWeMayNotWriteIsReadOnly)
{
    make_file("locked.dat");
    fs::permissions(folder_ / "locked.dat", fs::perms::owner_read | fs::perms::group_read);
    // Root passes the write check whatever the mode bits say, so the read-only case cannot be made
    // there.
    if (::access((folder_ / "locked.dat").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this process may write any file (it runs as root)";
    }
    EXPECT_EQ(only_entry().attributes, attribute::archive | attribute::read_only);
}

TEST_F(FolderDrive, DateAndTimeComeFromTheModificationTimeInLocalTime)
{
    make_file("dated.txt");
    std::tm local{};
    // tm counts years from 1900 and months from 0, so this is 15 July 1994, 13:45:37.
    local.tm_year = 94;
    local.tm_mon = 6;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 37;
    // Lets mktime work out whether summer time applied on that date, so the test holds in any time
    // zone.
    local.tm_isdst = -1;
    set_mtime("dated.txt", std::mktime(&local));
    const Found found = only_entry();
    // DOS dates pack the years since 1980, the month and the day: 1994 - 1980 = 14, July = 7, day
    // 15. Times pack the seconds in steps of two, so 37 becomes 18 and the odd second is lost.
    EXPECT_EQ(found.date, (14 << 9) | (7 << 5) | 15);
    EXPECT_EQ(found.time, (13 << 11) | (45 << 5) | 18);
}

TEST_F(FolderDrive, TimesBeforeDosTimeAreItsFirstDay)
{
    make_file("old.txt");
    set_mtime("old.txt", 0);
    const Found found = only_entry();
    // Year 0, month 1, day 1, which is 1 January 1980 at midnight. Packing 1970 directly would
    // need a year of -10.
    EXPECT_EQ(found.date, 0x0021);
    EXPECT_EQ(found.time, 0);
}

TEST_F(FolderDrive, TimesAfterDosTimeAreItsLastSecond)
{
    make_file("future.txt");
    // The first second of the year 2200 in UTC, well past 2107, the last year that seven bits
    // counted from 1980 can hold.
    const std::time_t year_2200 = 7'258'118'400;
    set_mtime("future.txt", year_2200);
    // Some file systems clamp or wrap late times without an error, so the stored value is compared
    // with the requested one.
    if (stored_mtime("future.txt") != year_2200) {
        GTEST_SKIP() << "this file system does not keep times that late";
    }
    const Found found = only_entry();
    // 0xFF9F unpacks to year 127 (2107), month 12, day 31, and 0xBF7D to 23:59 with 29 two-second
    // steps, which is 23:59:58.
    EXPECT_EQ(found.date, 0xFF9F);
    EXPECT_EQ(found.time, 0xBF7D);
}

TEST_F(FolderDrive, SizeBeyond32BitsIsClamped)
{
    make_file("huge.bin");
    // Extends the empty file to 5 GiB without writing any data.
    if (::truncate((folder_ / "huge.bin").c_str(), 5LL << 30) != 0) {
        GTEST_SKIP() << "no room for a sparse 5 GiB file";
    }
    // Keeping just the low 32 bits would show 1 GiB, a believable but wrong size; the largest
    // value is reported instead.
    EXPECT_EQ(only_entry().size, 0xFFFFFFFFu);
}

TEST_F(FolderDrive, LinksShowWhatTheyLeadTo)
{
    make_file("target.txt", 77);
    fs::create_symlink(folder_ / "target.txt", folder_ / "link.txt");
    // This link leads nowhere. It must still be listed, as something other than a directory, and
    // must not end the search.
    fs::create_symlink(folder_ / "nowhere", folder_ / "lost.txt");
    const auto listing = drive_test::list(*open());
    ASSERT_EQ(drive_test::names_of(listing), (std::vector<std::string>{"LINK.TXT", "LOST.TXT", "TARGET.TXT"}));
    EXPECT_EQ(listing.entries[0].size, 77u);
    EXPECT_EQ(listing.entries[1].attributes & attribute::directory, 0);
}

TEST_F(FolderDrive, EachSearchListsTheFolderAsItIsThen)
{
    make_file("first.txt");
    // One drive object serves both listings, so names remembered from the first search would show
    // up in the second.
    const auto drive = open();
    EXPECT_EQ(drive_test::names_of(drive_test::list(*drive)), std::vector<std::string>{"FIRST.TXT"});
    make_file("second.txt");
    fs::remove(folder_ / "first.txt");
    EXPECT_EQ(drive_test::names_of(drive_test::list(*drive)), std::vector<std::string>{"SECOND.TXT"});
}

// A huge folder costs only the entries a reader takes: each is looked at
// when the search reaches it, not when the search starts.
TEST_F(FolderDrive, AnEntryIsLookedAtWhenTheSearchReachesIt)
{
    make_file("a.txt", 1);
    make_file("b.txt", 2);
    make_file("c.txt", 3);
    const auto drive = open();
    machine::FindRecord record{};
    // The record carries the state of the search, so the same one goes to every find_next call
    // below.
    ASSERT_EQ(drive->find_first("*.*", 0, record).value, machine::search_code::found);
    EXPECT_EQ(drive_test::decode(record).name, "A.TXT");
    // b.txt vanishes and c.txt grows while the search stands at a.txt. The next step has to pass
    // over the missing file without a fault and report 30 bytes for c.txt, not the 3 it had when
    // the search began.
    fs::remove(folder_ / "b.txt");
    make_file("c.txt", 30);
    ASSERT_EQ(drive->find_next(record).value, machine::search_code::found);
    EXPECT_EQ(drive_test::decode(record).name, "C.TXT");
    EXPECT_EQ(drive_test::decode(record).size, 30u);
    EXPECT_EQ(drive->find_next(record).value, machine::search_code::no_more_files);
}

TEST_F(FolderDrive, FreeSpaceIsTheHostsRoundedDownToAClusterAndNeverMore)
{
    const auto drive = open();
    // Other processes may use or free space at any moment, so the host is asked before and after
    // the call, and the wider of the two bounds is used on each side.
    struct statvfs before {};
    ASSERT_EQ(::statvfs(folder_.path().c_str(), &before), 0);
    const auto space = drive->free_space();
    struct statvfs after {};
    ASSERT_EQ(::statvfs(folder_.path().c_str(), &after), 0);
    ASSERT_TRUE(space.ok());

    // f_bavail counts blocks of f_frsize bytes that an ordinary user may take. Doubles are used
    // because the products outgrow 32 bits.
    const double most =
        static_cast<double>(std::max(before.f_bavail, after.f_bavail)) * static_cast<double>(before.f_frsize);
    const double least =
        static_cast<double>(std::min(before.f_bavail, after.f_bavail)) * static_cast<double>(before.f_frsize);
    const double cluster = static_cast<double>(space.value.sectors_per_cluster) * space.value.bytes_per_sector;
    const double reported = cluster * space.value.free_clusters;
    EXPECT_EQ(space.value.bytes_per_sector, 512);
    EXPECT_GE(space.value.free_clusters, 0);
    EXPECT_LE(reported, most);
    // Rounding down loses less than one cluster, hence the strict comparison. On a host with more
    // free space than the three figures can express, the bound is that ceiling, about 256 GiB.
    EXPECT_GT(reported, std::min(least, 32767.0 * 16384 * 512) - cluster);
}

}  // namespace
