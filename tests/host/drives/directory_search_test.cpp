// The DOS search over any drive: pattern, attribute mask, the order and the
// end of a search; and the drive bay in memory that other layers test with.
#include <gtest/gtest.h>

#include "machine/dos_attributes.hpp"
#include "machine/memory_drive_bay.hpp"
#include "machine/short_name.hpp"
#include "tests/host/drives/drive_listing.hpp"

namespace {

namespace attribute = machine::attribute;
using machine::DeviceFault;
using machine::short_name;
using Names = std::vector<std::string>;

// The entries differ in the attribute bits that a search mask tests. Tests also rely on their
// order here, since a search reports them unsorted.
machine::MemoryDisk mixed_disk()
{
    machine::MemoryDisk disk;
    // Each row is name, attributes, time, date and size. The date 0x1065 is 8 << 9 | 3 << 5 | 5,
    // which is 5 March 1988, and 0x0021 is 1 January 1980.
    disk.entries = {
        {short_name("COMMAND.COM"), attribute::archive, 0x6000, 0x1065, 25307},
        {short_name("IO.SYS"), attribute::hidden | attribute::system | attribute::read_only, 0, 0x0021, 22357},
        {short_name("DOS"), attribute::directory, 0, 0x0021, 0},
        {short_name("MYLABEL"), attribute::volume_label, 0, 0x0021, 0},
        {short_name("README"), 0, 0, 0x0021, 12},
        {short_name("HIDDEN.DAT"), attribute::hidden | attribute::archive, 0, 0x0021, 1},
    };
    return disk;
}

struct Search {
    // This becomes the last part of the GoogleTest name, so it must be unique in the table and
    // hold nothing but letters, digits and underscores.
    const char* what;
    std::string pattern;
    std::uint8_t mask;
    Names names;
};

class Searches : public testing::TestWithParam<Search> {};

TEST_P(Searches, ReportTheseEntriesInDirectoryOrder)
{
    machine::MemoryDriveBay bay;
    bay.disks[1] = mixed_disk();
    auto opened = bay.open(1);
    ASSERT_TRUE(opened.drive);
    const auto listing = drive_test::list(*opened.drive, GetParam().pattern, GetParam().mask);
    EXPECT_EQ(drive_test::names_of(listing), GetParam().names);
    // The names alone would also match if the drive reported them and then failed, so the reason
    // for the end is checked too.
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
}

const Names everything{"COMMAND.COM", "IO.SYS", "DOS", "MYLABEL", "README", "HIDDEN.DAT"};

// An entry is left out when it has a hidden, system or directory bit that the mask lacks;
// read-only and archive bits do not count. IO.SYS is hidden and system, so 0x02 misses it and 0x06
// finds it. A mask of exactly 0x08 gives labels alone, while 0x18 adds labels and directories to
// the ordinary files. The drive letter is not compared, so B: works on drive 1 as well.
INSTANTIATE_TEST_SUITE_P(
    MasksAndPatterns, Searches,
    testing::Values(Search{"EveryKind", "*.*", 0x3F, everything},
                    Search{"OrdinaryFilesOnly", "*.*", 0x00, {"COMMAND.COM", "README"}},
                    Search{"ReadOnlyAndArchiveBitsDoNotNarrow", "*.*", 0x21, {"COMMAND.COM", "README"}},
                    Search{"WithHidden", "*.*", 0x02, {"COMMAND.COM", "README", "HIDDEN.DAT"}},
                    Search{"WithHiddenAndSystem", "*.*", 0x06, {"COMMAND.COM", "IO.SYS", "README", "HIDDEN.DAT"}},
                    Search{"WithDirectories", "*.*", 0x10, {"COMMAND.COM", "DOS", "README"}},
                    Search{"VolumeLabelAlone", "*.*", 0x08, {"MYLABEL"}},
                    Search{"VolumeLabelAmongOthers", "*.*", 0x18, {"COMMAND.COM", "DOS", "MYLABEL", "README"}},
                    Search{"ByExtension", "*.COM", 0x3F, {"COMMAND.COM"}},
                    Search{"QuestionMarks", "??.S?S", 0x3F, {"IO.SYS"}},
                    Search{"StarAloneMeansNoExtension", "*", 0x3F, {"DOS", "MYLABEL", "README"}},
                    Search{"ExactName", "README", 0x3F, {"README"}},
                    Search{"LowerCasePattern", "command.*", 0x3F, {"COMMAND.COM"}},
                    Search{"WithDriveLetter", "A:*.*", 0x3F, everything},
                    Search{"WithRootFolder", "B:\\*.*", 0x3F, everything}, Search{"NothingMatches", "*.EXE", 0x3F, {}}),
    [](const testing::TestParamInfo<Search>& param_info) { return std::string(param_info.param.what); });

TEST(DirectorySearch, PatternInASubfolderIsPathNotFound)
{
    machine::MemoryDriveBay bay;
    bay.disks[1] = mixed_disk();
    auto opened = bay.open(1);
    machine::FindRecord record{};
    const auto result = opened.drive->find_first("A:\\DOS\\*.*", attribute::any, record);
    EXPECT_EQ(result.value, machine::search_code::path_not_found);
    // A path that is not found is a DOS answer carried in the value; ok() turns false for device
    // faults.
    EXPECT_TRUE(result.ok());
    // The failed find_first must not leave a search in the record that find_next could carry on.
    EXPECT_EQ(opened.drive->find_next(record).value, machine::search_code::no_more_files);
}

TEST(DirectorySearch, FindNextWithoutFindFirstFindsNothing)
{
    machine::MemoryDriveBay bay;
    bay.disks[1] = mixed_disk();
    auto opened = bay.open(1);
    machine::FindRecord record{};
    EXPECT_EQ(opened.drive->find_next(record).value, machine::search_code::no_more_files);
    EXPECT_EQ(record, machine::FindRecord{}) << "a failed search leaves the record";
}

TEST(DirectorySearch, LongerNamesAreCutToTwelveBytesWithTheirZero)
{
    machine::MemoryDriveBay bay;
    // The name has ten characters before the dot and four after it; eight and three of them
    // remain, twelve bytes with the dot.
    bay.disks[1].entries = {{short_name("ABCDEFGHIJ.KLMN"), 0, 0, 0, 0}};
    auto opened = bay.open(1);
    machine::FindRecord record;
    // Old bytes of 0xFF would show up in the decoded name or the tail if the search left part of
    // the record unwritten.
    record.fill(0xFF);
    ASSERT_EQ(opened.drive->find_first("*.*", attribute::any, record).value, 0);
    EXPECT_EQ(drive_test::decode(record).name, "ABCDEFGH.KLM");
    // The name starts at offset 30 and takes twelve bytes, so offset 42 is its closing zero, and
    // the rest of the record must be zero as well.
    EXPECT_TRUE(std::all_of(record.begin() + 42, record.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(MemoryDriveBay, DriveWithNoDiskIsNotReadyANumberOfNoDriveIsEmpty)
{
    machine::MemoryDriveBay bay;
    bay.disks[2] = mixed_disk();
    const auto unwired = bay.open(1);
    EXPECT_EQ(unwired.fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(unwired.drive, nullptr);
    // Numbers outside drives 1 and 2 open without a fault and list nothing, unlike drive 1, which
    // exists but has no disk.
    for (const int number : {0, 3, 26, -1}) {
        const auto opened = bay.open(number);
        ASSERT_TRUE(opened.drive) << number;
        EXPECT_TRUE(drive_test::list(*opened.drive).entries.empty()) << number;
    }
    EXPECT_TRUE(bay.open(2).drive);
    // The bay logs each number in the order of the calls, the failed open of drive 1 included.
    EXPECT_EQ(bay.opened, (std::vector<int>{1, 0, 3, 26, -1, 2}));
}

TEST(MemoryDriveBay, ReportsTheFaultsItIsGiven)
{
    machine::MemoryDriveBay bay;
    bay.disks[1].open_fault = DeviceFault::unknown_media;
    bay.disks[2] = mixed_disk();
    bay.disks[2].free_space_fault = DeviceFault::drive_not_ready;
    bay.disks[2].search_fault = DeviceFault::general_failure;
    // The fault comes once two entries have been reported, so the listing keeps COMMAND.COM and
    // IO.SYS and ends at what would have been DOS.
    bay.disks[2].search_fault_at = 2;

    EXPECT_EQ(bay.open(1).fault, DeviceFault::unknown_media);
    auto opened = bay.open(2);
    ASSERT_TRUE(opened.drive);
    EXPECT_EQ(opened.drive->free_space().fault, DeviceFault::drive_not_ready);
    const auto listing = drive_test::list(*opened.drive);
    EXPECT_EQ(drive_test::names_of(listing), (Names{"COMMAND.COM", "IO.SYS"}));
    EXPECT_EQ(listing.end.fault, DeviceFault::general_failure);
    // A device fault also sets a matching DOS search code in the value, so both are checked.
    EXPECT_EQ(listing.end.value, machine::search_code::general_failure);
}

TEST(MemoryDriveBay, SearchFaultAtTheStartFailsFindFirst)
{
    machine::MemoryDriveBay bay;
    bay.disks[1] = mixed_disk();
    // With search_fault_at left at its default, the fault strikes before the first entry.
    bay.disks[1].search_fault = DeviceFault::drive_not_ready;
    auto opened = bay.open(1);
    machine::FindRecord record{};
    const auto result = opened.drive->find_first("*.*", attribute::any, record);
    EXPECT_EQ(result.fault, DeviceFault::drive_not_ready);
    EXPECT_EQ(result.value, machine::search_code::drive_not_ready);
}

TEST(MemoryDriveBay, EachOpenSeesTheDiskInTheDriveAtThatTime)
{
    machine::MemoryDriveBay bay;
    bay.disks[1] = mixed_disk();
    auto first_run = bay.open(1);
    // The disk changes while first_run is still open. That drive must go on listing all six
    // entries, and the drive opened afterwards sees the single one left.
    bay.disks[1].entries.resize(1);
    bay.disks[1].free_space = {1, 10, 512};
    auto second_run = bay.open(1);
    EXPECT_EQ(drive_test::list(*first_run.drive).entries.size(), everything.size());
    EXPECT_EQ(drive_test::names_of(drive_test::list(*second_run.drive)), Names{"COMMAND.COM"});
    EXPECT_EQ(second_run.drive->free_space().value, (machine::FreeSpace{1, 10, 512}));
}

}  // namespace
