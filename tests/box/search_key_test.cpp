#include <gtest/gtest.h>

#include <set>

#include "box/search_key.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/kit/memory_catalogue.hpp"

namespace {

TEST(SearchKey, NamesArePaddedAndUpperCasedAsFatHoldsThem)
{
    EXPECT_EQ(box::search_key("game", "exe"), "GAME    EXE");
    EXPECT_EQ(box::search_key("README", ""), "README     ");
    EXPECT_EQ(box::reversed_key("GAME    EXE"), "EXE    EMAG");
    EXPECT_EQ(box::search_key("\xC3\xA9t\xC3\xA9", "d"), "\xC3\x89T\xC3\x89     D  ") << "code points, not bytes";
    EXPECT_EQ(box::reversed_key("\xC3\xA9T"), "T\xC3\xA9");
}

TEST(SearchKey, PatternsGiveTheGlobAndTheLiteralEndsOfTheKey)
{
    struct Case {
        std::string pattern;
        box::KeyPattern::Kind kind;
        std::string text;
        std::string prefix;
        std::string reversed_suffix;
    };
    using Kind = box::KeyPattern::Kind;
    const std::vector<Case> cases{
        {"DBASE.EXE", Kind::glob, "DBASE   EXE", "DBASE   EXE", "EXE   ESABD"},
        {"*.exe", Kind::glob, "????????EXE", "", "EXE"},
        {"GAME?.*", Kind::glob, "GAME?   ???", "GAME", ""},
        {"DB*", Kind::glob, "DB?????????", "DB", ""},
        {"A[1].T", Kind::glob, "A[[]1]    T  ", "A[1]    T  ", "  T    ]1[A"},
        {"*", Kind::glob, "???????????", "", ""},
        {"base", Kind::contains, "BASE", "", ""},
    };
    for (const auto& c : cases) {
        const auto pattern = box::key_pattern(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->kind, c.kind) << c.pattern;
        EXPECT_EQ(pattern->text, c.text) << c.pattern;
        EXPECT_EQ(pattern->prefix, c.prefix) << c.pattern;
        EXPECT_EQ(pattern->reversed_suffix, c.reversed_suffix) << c.pattern;
    }
    EXPECT_FALSE(box::key_pattern(""));
    EXPECT_FALSE(box::key_pattern("A.B.C"));
}

TEST(SearchKey, PrefixEndIsAboveEveryTextWithThePrefix)
{
    EXPECT_EQ(box::prefix_end("DB"), "DC");
    EXPECT_LT(std::string("DBZZZZ"), box::prefix_end("DB"));
}

// Each pattern over one small box, through the store's indexes: the disk
// and entry names it finds.
TEST(BoxFind, FindsByDosWildcardOrPlainWordWhateverTheCase)
{
    auto store = test_kit::memory_catalogue(box::linked_sqlite());
    ASSERT_TRUE(store);
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(
        store->add(box_fixtures::disk_of("k1", "TOOLS", {"DBASE.EXE", "DBASE.OVL", "README", "GAME1.EXE"}))));
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(
        store->add(box_fixtures::disk_of("k2", "GAMES", {"GAME.EXE", "GAME12.DAT", "gamer.bat", "X.EX"}))));
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(
        store->add(box_fixtures::disk_of("k3", "ODD", {"SETUPGAM.EXE", "A[1].T", "A*B.C"}))));
    struct Case {
        std::vector<std::string> patterns;
        std::set<std::string> found;  // DISK:NAME.EXT
    };
    const std::vector<Case> cases{
        {{"dbase.exe"}, {"TOOLS:DBASE.EXE"}},
        {{"*.EXE"}, {"TOOLS:DBASE.EXE", "TOOLS:GAME1.EXE", "GAMES:GAME.EXE", "ODD:SETUPGAM.EXE"}},
        {{"GAME?.*"}, {"TOOLS:GAME1.EXE", "GAMES:GAME.EXE", "GAMES:gamer.bat"}},
        {{"GAME*"}, {"TOOLS:GAME1.EXE", "GAMES:GAME.EXE", "GAMES:GAME12.DAT", "GAMES:gamer.bat"}},
        {{"db*.ovl", "readme."}, {"TOOLS:DBASE.OVL", "TOOLS:README"}},
        {{"ex"}, {"TOOLS:DBASE.EXE", "TOOLS:GAME1.EXE", "GAMES:GAME.EXE", "GAMES:X.EX", "ODD:SETUPGAM.EXE"}},
        {{"setupgam"}, {"ODD:SETUPGAM.EXE"}},
        // The name and the extension are apart: no word runs on from one to the other.
        {{"gamex"}, {}},
        {{"ame"}, {"TOOLS:GAME1.EXE", "GAMES:GAME.EXE", "GAMES:GAME12.DAT", "GAMES:gamer.bat"}},
        // GLOB's own characters in a word or a pattern stand for themselves.
        {{"[1"}, {"ODD:A[1].T"}},
        {{"a*b"}, {"ODD:A*B.C", "ODD:A[1].T"}},  // a wildcard: 'A*', any extension
        {{"A[1].*"}, {"ODD:A[1].T"}},
        {{"*.E?"}, {"GAMES:X.EX"}},
        {{"NOTHING.*"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<box::KeyPattern> patterns;
        for (const auto& text : c.patterns) {
            patterns.push_back(*box::key_pattern(text));
        }
        auto found = store->find(patterns);
        ASSERT_TRUE(std::holds_alternative<std::vector<box::FoundDisk>>(found)) << c.patterns[0];
        std::set<std::string> names;
        for (const auto& disk : std::get<std::vector<box::FoundDisk>>(found)) {
            for (const auto& [position, entry] : disk.matches) {
                names.insert(disk.disk.record.disk_name + ":" + entry.name + (entry.ext.empty() ? "" : ".") +
                             entry.ext);
            }
        }
        EXPECT_EQ(names, c.found) << c.patterns[0];
    }
}

}  // namespace
