/*
 * Checks how a raw DOS find record becomes the fixed-width texts of a catalogue entry. Each case
 * builds a record from a name, an attribute and a size, decodes it, and compares the name,
 * extension and size fields, padding included. Separate tests cover where the name ends and how
 * packed date and time words are written out.
 */
#include "catalog/catalog_entry.hpp"

#include <gtest/gtest.h>

#include "tests/kit/case_names.hpp"
#include "tests/kit/disk_entries.hpp"

namespace {

using test_kit::find_record;

// The first three values go into the record; the last three are the texts expected from it, 8, 5
// and 9 characters wide.
struct EntryCase {
    std::string name;
    std::uint8_t attribute;
    std::uint32_t size;
    std::string name_field, ext_field, size_field;
};

class DecodeEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(DecodeEntry, FormsTheFixedWidthFields)
{
    const auto& c = GetParam();
    const auto entry = catalog::decode_find_record(find_record(c.name, c.attribute, c.size));
    EXPECT_EQ(entry.name_field, c.name_field);
    EXPECT_EQ(entry.ext_field, c.ext_field);
    EXPECT_EQ(entry.size_field, c.size_field);
}

// Sizes up to seven digits are set right and followed by two blanks; longer ones use the blanks,
// up to nine digits. Beyond that the size is given in K, rounded down: 4294967295 / 1024 gives
// 4194303K. An entry counts as a directory by its attribute, whatever its size: 0x13 does, with
// 512 bytes, but 0x30 does not.
INSTANTIATE_TEST_SUITE_P(Entries, DecodeEntry,
                         ::testing::Values(EntryCase{"COMMAND.COM", 0x20, 25307, "COMMAND ", "COM  ", "  25307  "},
                                           EntryCase{"README", 0x00, 0, "README  ", "     ", "      0  "},
                                           EntryCase{"DISK.IMG", 0x01, 1457664, "DISK    ", "IMG  ", "1457664  "},
                                           EntryCase{"GAMES", 0x10, 0, "GAMES   ", "     ", "  <DIR>  "},
                                           EntryCase{"OLD.BAK", 0x13, 512, "OLD     ", "BAK  ", "  <DIR>  "},
                                           EntryCase{"..", 0x10, 0, "..      ", "     ", "  <DIR>  "},
                                           EntryCase{"ARCHIVE", 0x30, 4096, "ARCHIVE ", "     ",
                                                     "   4096  "},  // dir + archive: a file
                                           EntryCase{"MY DISK.LBL", 0x08, 0, "MY DISK ", "LBL  ", "      0  "},
                                           // Bytes from a damaged disk stay as they are: the sort compares them.
                                           EntryCase{"A\x07"
                                                     "B\x1b.T\x01T",
                                                     0x20, 9999999,
                                                     "A\x07"
                                                     "B\x1b    ",
                                                     "T\x01T  ", "9999999  "},
                                           EntryCase{"BIG.ISO", 0x20, 123456789, "BIG     ", "ISO  ", "123456789"},
                                           EntryCase{"HUGE.ISO", 0x20, 4294967295u, "HUGE    ", "ISO  ", " 4194303K"}),
                         test_kit::CaseName());

TEST(DecodeEntry, NameStopsAtTheZeroByteOrAfterTwelveCharacters)
{
    // Eight characters, the dot and three more: exactly twelve, so the extension must not lose its
    // last letter.
    auto record = find_record("AUTOEXEC.BAT", 0x20, 1);
    EXPECT_EQ(catalog::decode_find_record(record).ext_field, "BAT  ");
    record = find_record("A.B", 0x20, 1);
    // A.B takes places 0 to 2 and its zero byte place 3, so a Z at place 5 must be ignored.
    record[machine::find_record_offset::name + 5] = 'Z';  // after the zero byte
    EXPECT_EQ(catalog::decode_find_record(record).ext_field, "B    ");
}

TEST(EntryTexts, DateAndTime)
{
    using test_kit::dos_date;
    using test_kit::dos_time;
    // The year is written as the years since 1900, without cutting to two digits: 2003 gives 103
    // and a longer text.
    EXPECT_EQ(catalog::date_text_of(dos_date(1988, 3, 5)), " 3-05-88");
    EXPECT_EQ(catalog::date_text_of(dos_date(2003, 12, 25)), "12-25-103");
    EXPECT_EQ(catalog::date_text_of(dos_date(1999, 10, 31)), "10-31-99");
    // Hour 0 is written as 12, and p begins with hour 13, so 12:30 carries an a. Hours below ten
    // get a leading blank, minutes a leading zero.
    const std::pair<std::uint16_t, std::string> times[] = {
        {dos_time(0, 7), "12:07a"},   {dos_time(9, 5), " 9:05a"},   {dos_time(12, 30), "12:30a"},
        {dos_time(13, 45), " 1:45p"}, {dos_time(23, 59), "11:59p"}, {dos_time(10, 0), "10:00a"},
    };
    for (const auto& [word, text] : times) {
        EXPECT_EQ(catalog::time_text_of(word), text);
    }
}

}  // namespace
