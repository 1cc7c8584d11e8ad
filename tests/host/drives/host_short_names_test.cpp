// 8.3 names for the long names of a host folder.
#include <gtest/gtest.h>

#include <set>

#include "host/drives/host_short_names.hpp"
#include "machine/short_name.hpp"

namespace {

using Names = std::vector<std::string>;

// Takes the whole folder at once, since the tail of one name depends on which names its neighbours
// hold. Texts come back in listing order, so a caller can match them to the long names by
// position.
Names short_texts(const Names& long_names)
{
    Names texts;
    for (const auto& name : host::short_names_for(long_names)) {
        texts.push_back(machine::name_text(name));
    }
    return texts;
}

// One folder and what its names should become. The two lists go by index: short_names[i] belongs
// to long_names[i], so a name added to one needs its partner at the same place in the other.
struct Folder {
    const char* what;
    Names long_names;  // in listing order
    Names short_names;
};

class ShortNames : public testing::TestWithParam<Folder> {};

// Compares whole lists, so a missing name, an extra one or a swapped pair fails as well as a wrong
// text.
TEST_P(ShortNames, AreMadeLikeDosCompatibleSystemsMakeThem)
{
    EXPECT_EQ(short_texts(GetParam().long_names), GetParam().short_names);
}

// Base and tail share eight characters, so a longer number costs a letter. In
// BasesThatBeginAlikeShareTheirTails the first nine files use up FILE00~1 to FILE00~9; file00011
// then gets FILE0~10 and file00020 FILE0~11. Names that are already short are settled ahead of the
// tails: longfi~1.txt comes second but keeps LONGFI~1.TXT, and the long name before it moves on to
// ~2. For "A~1", "a~1", "a " the first keeps A~1, the second becomes A~1~1, and the third finds
// A~1 taken and gets A~2.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortNames,
    testing::Values(
        Folder{"ShortNameKeepsItself", {"README.TXT"}, {"README.TXT"}},
        Folder{"LowerCaseShortNameIsRaisedWithoutTail",
               {"readme.txt", "MiXeD.Txt", "x"},
               {"README.TXT", "MIXED.TXT", "X"}},
        Folder{"LongNameGetsATail", {"Long File Name.txt"}, {"LONGFI~1.TXT"}},
        Folder{"CollidingLongNamesCountUp",
               {"Long File Name.txt", "Long File Names.txt", "Long File Nature.txt"},
               {"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}},
        Folder{"TenthTailTakesAnotherLetter",
               {"longfile_a.txt", "longfile_b.txt", "longfile_c.txt", "longfile_d.txt", "longfile_e.txt",
                "longfile_f.txt", "longfile_g.txt", "longfile_h.txt", "longfile_i.txt", "longfile_j.txt"},
               {"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT", "LONGFI~4.TXT", "LONGFI~5.TXT", "LONGFI~6.TXT",
                "LONGFI~7.TXT", "LONGFI~8.TXT", "LONGFI~9.TXT", "LONGF~10.TXT"}},
        Folder{
            "ExactNameLaterInTheListKeepsIt", {"Long File Name.txt", "longfi~1.txt"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
        Folder{"BasesThatBeginAlikeShareTheirTails",
               {"file00001.txt", "file00002.txt", "file00003.txt", "file00004.txt", "file00005.txt", "file00006.txt",
                "file00007.txt", "file00008.txt", "file00010.txt", "file00011.txt", "file00020.txt"},
               {"FILE00~1.TXT", "FILE00~2.TXT", "FILE00~3.TXT", "FILE00~4.TXT", "FILE00~5.TXT", "FILE00~6.TXT",
                "FILE00~7.TXT", "FILE00~8.TXT", "FILE00~9.TXT", "FILE0~10.TXT", "FILE0~11.TXT"}},
        Folder{"ExactNameLaterInTheListKeepsItFromAnotherBasis",
               {"file00010.txt", "file00020.txt", "file00~1.txt"},
               {"FILE00~2.TXT", "FILE00~3.TXT", "FILE00~1.TXT"}},
        Folder{"ExactNameWithATildeGoesToItsFirstEntry", {"A~1", "a~1", "a "}, {"A~1", "A~1~1", "A~2"}},
        Folder{"NamesAlikeButForCaseAreKeptApart", {"README.TXT", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
        Folder{"LeadingDotIsDropped", {".bashrc", ".txt"}, {"BASHRC~1", "TXT~1"}},
        Folder{"ExtensionIsTakenAfterTheLastDot", {"archive.tar.gz", "a.b.c"}, {"ARCHIV~1.GZ", "A~1.C"}},
        Folder{"LongExtensionIsCut", {"notes.text"}, {"NOTES~1.TEX"}},
        Folder{
            "CharactersShortNamesCannotHoldBecomeUnderscores", {"a+b=c.txt", "x[1];y,z"}, {"A_B_C~1.TXT", "X_1__Y~1"}},
        Folder{"ControlBytesBecomeUnderscores",
               {"a\x01"
                "b"},
               {"A_B~1"}},
        Folder{"PunctuationShortNamesMayHoldStays", {"$RECYCLE.BIN", "(1)#@!.{}"}, {"$RECYCLE.BIN", "(1)#@!.{}"}},
        Folder{"EachNonAsciiCharacterIsOneUnderscore",
               {"caf\xC3\xA9.txt",
                "\xE2\x82\xAC"
                "uro"},
               {"CAF_~1.TXT", "_URO~1"}},
        Folder{"BrokenUtf8BytesAreUnderscores", {"ab\xFF\xC3"}, {"AB__~1"}}, Folder{"NameOfDotsOnly", {"..."}, {"_~1"}},
        Folder{"TrailingDotIsNotAnExtension", {"name."}, {"NAME~1"}}),
    [](const testing::TestParamInfo<Folder>& param_info) { return std::string(param_info.param.what); });

// Every name here begins alike, so they differ by tail alone and the tail grows from one digit to
// four.
TEST(ShortNames, AreUniqueInALargeFolderOfLookAlikes)
{
    Names long_names;
    for (int i = 0; i < 3000; ++i) {
        long_names.push_back("Quarterly Report " + std::to_string(i) + ".xlsx");
    }
    const auto names = host::short_names_for(long_names);
    // The set drops duplicates, so it has as many members as the folder has files only when no two
    // short names are equal.
    const std::set<machine::ShortName> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), long_names.size());
    // The last of 3000 files gets tail 3000. "~3000" fills five of the eight characters and leaves
    // room for QUA, and xlsx is cut to XLS.
    EXPECT_EQ(machine::name_text(names.back()), "QUA~3000.XLS");
}

}  // namespace
