// Which root-directory slots of a FAT disk the search reports, and the names
// it gives them.
#include <gtest/gtest.h>

#include <memory>

#include "host/drives/image_drive.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/host/drives/drive_listing.hpp"
#include "tests/kit/fat_image_builder.hpp"

namespace {

namespace attribute = machine::attribute;
using test_kit::directory_slot;
using test_kit::Slot;
using namespace std::string_view_literals;

// Works on its own copy, so the shared file_one and file_two stay whole for the other cases.
Slot with_first_byte(Slot slot, std::uint8_t first)
{
    slot[0] = first;
    return slot;
}

// Puts the slots into the root directory of a 1.44M image in the given order, mounts it from
// memory and lists it. It also checks that the listing stopped because the directory was over, so
// a case cannot pass on a search that broke off with a fault.
std::vector<std::string> names_on(const std::vector<Slot>& slots)
{
    test_kit::FatImageBuilder builder(test_kit::floppy_format("1.44M"));
    for (const Slot& slot : slots) {
        builder.add_slot(slot);
    }
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(builder.build()));
    if (!opened.drive) {
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty list handed back.
        ADD_FAILURE() << "the image does not mount";
        return {};
    }
    const auto listing = drive_test::list(*opened.drive);
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
    return drive_test::names_of(listing);
}

// Slots and names do not match by index: a slot that is passed over has no name.
struct SlotCase {
    const char* what;
    std::vector<Slot> slots;
    std::vector<std::string> names;
};

class RootDirectorySlots : public testing::TestWithParam<SlotCase> {};

TEST_P(RootDirectorySlots, GiveTheseNames)
{
    EXPECT_EQ(names_on(GetParam().slots), GetParam().names);
}

// Slot names are eleven bytes, eight for the name and three for the extension, filled up with
// blanks and without a dot. These two must stand above the table, which copies them while the
// file's globals are set up in order.
const Slot file_one = directory_slot("ONE     TXT", attribute::archive);
const Slot file_two = directory_slot("TWO     TXT", attribute::archive);

// A whole slot after the marked one tells the marks apart: after E5h the search goes on to
// TWO.TXT, after 00h it does not. A long-name slot is known by the low six attribute bits being
// 0Fh: CFh & 3Fh is 0Fh and is passed over, 2Fh & 3Fh is 2Fh and is listed. The sv suffix keeps
// the zero bytes inside a text, which would otherwise end it. "\x05" stands apart from "BC"
// because B and C are hex digits and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, RootDirectorySlots,
    testing::Values(
        SlotCase{
            "DeletedSlotIsPassedOver", {file_one, with_first_byte(file_two, 0xE5), file_two}, {"ONE.TXT", "TWO.TXT"}},
        SlotCase{"LongNameSlotsArePassedOver",
                 {directory_slot("Bx\0m\0y\0 \0f\0"sv, 0x0F), directory_slot("\x01l\0o\0n\0g\0 \0"sv, 0xCF),
                  directory_slot("MYLONG~1TXT", attribute::archive)},
                 {"MYLONG~1.TXT"}},
        SlotCase{"OtherAttributesWithLowBits0FAreListed", {directory_slot("ODD     BIN", 0x2F)}, {"ODD.BIN"}},
        SlotCase{"EndMarkEndsTheDirectory", {file_one, with_first_byte(file_two, 0x00), file_two}, {"ONE.TXT"}},
        SlotCase{"Leading05hStandsForE5h",
                 {directory_slot("\x05"
                                 "BC     TXT",
                                 attribute::archive)},
                 {"\xE5"
                  "BC.TXT"}},
        SlotCase{"VolumeLabelIsAnEntry",
                 {directory_slot("MY DISK    ", attribute::volume_label), file_one},
                 {"MY DISK", "ONE.TXT"}},
        SlotCase{"VolumeLabelOfElevenLettersIsSplitLikeAName",
                 {directory_slot("LABELLONGER", attribute::volume_label | attribute::archive)},
                 {"LABELLON.GER"}},
        SlotCase{"BlankExtensionGivesNoDot", {directory_slot("README     ", 0)}, {"README"}},
        SlotCase{"FullNameTakesTwelveBytes", {directory_slot("ABCDEFGHIJK", 0)}, {"ABCDEFGH.IJK"}},
        SlotCase{"EmbeddedBlanksStay", {directory_slot("A B     C D", 0)}, {"A B.C D"}},
        SlotCase{"ControlBytesAreReportedAsTheyAre",
                 {directory_slot("A\x01"
                                 "B     \x1FXY",
                                 0)},
                 {"A\x01"
                  "B.\x1FXY"}},
        SlotCase{"HiddenSystemAndDirectoryEntriesAreListed",
                 {directory_slot("IO      SYS", attribute::hidden | attribute::system | attribute::read_only),
                  directory_slot("DOS        ", attribute::directory),
                  directory_slot("DATA       ", attribute::directory | attribute::archive)},
                 {"IO.SYS", "DOS", "DATA"}}),
    [](const testing::TestParamInfo<SlotCase>& param_info) { return std::string(param_info.param.what); });

// Fills each root slot, so there is no end mark to stop at and the search must count. The area
// behind is filled with X, which is neither an end mark nor a deleted mark, so one slot too many
// would show up as an extra entry.
TEST(RootDirectory, WithoutEndMarkEndsAfterItsLastSlot)
{
    const auto& format = test_kit::floppy_format("360K");
    test_kit::FatImageBuilder builder(format);
    for (int i = 0; i < format.root_entries; ++i) {
        // Starting at 1000 keeps the number at four digits, so "F1000   DAT" is exactly eleven
        // bytes for each slot.
        const std::string number = std::to_string(1000 + i);
        builder.add_slot(directory_slot("F" + number + "   DAT", attribute::archive));
    }
    // Kept in a variable because it is changed after it is built, then moved into the drive.
    auto image = builder.build();
    // What follows the root directory must not be taken for more slots.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(builder.data_offset()), image.end(), std::uint8_t{'X'});
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(std::move(image)));
    ASSERT_TRUE(opened.drive);
    const auto listing = drive_test::list(*opened.drive);
    ASSERT_EQ(listing.entries.size(), format.root_entries);
    // With 112 root entries, as on a 360K disk, the last one is F1111.DAT.
    EXPECT_EQ(listing.entries.back().name, "F" + std::to_string(1000 + format.root_entries - 1) + ".DAT");
    EXPECT_EQ(listing.end.value, machine::search_code::no_more_files);
    // Running out of files is an ordinary end of the search, not a device fault.
    EXPECT_TRUE(listing.end.ok());
}

// The record carries the search from one call to the next. Asking again past the end must neither
// wrap round to the first slot nor run on behind the directory.
TEST(RootDirectory, SearchAfterTheEndKeepsReportingNoMoreFiles)
{
    test_kit::FatImageBuilder builder(test_kit::floppy_format("720K"));
    builder.add_slot(file_one);
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(builder.build()));
    ASSERT_TRUE(opened.drive);
    machine::FindRecord record{};
    // Zero means an entry was found and the record describes it.
    ASSERT_EQ(opened.drive->find_first("*.*", attribute::any, record).value, 0);
    EXPECT_EQ(opened.drive->find_next(record).value, machine::search_code::no_more_files);
    EXPECT_EQ(opened.drive->find_next(record).value, machine::search_code::no_more_files);
    // Uses the same spent record on purpose: find_first must not be misled by the finished search
    // left in it.
    ASSERT_EQ(opened.drive->find_first("*.*", attribute::any, record).value, 0) << "a new search starts over";
    EXPECT_EQ(drive_test::decode(record).name, "ONE.TXT");
}

}  // namespace
