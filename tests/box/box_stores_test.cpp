// The same catalogue tests on both stores, from one table: the SQLite file
// and the PostgreSQL server (skipped, saying why, when Debian's postgresql
// is not installed). Each keeps every field, numbers disks in the order
// recorded, keeps a record sent twice once, finds by exact name, prefix,
// leading wildcard and word, and keeps names made of quotes, semicolons and
// backslashes as they are; stations recording at once lose nothing and
// number nothing twice; a value that is not what the schema holds is named
// with its column and statement; tagbox add keeps the members of a ZIP on
// the disk.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include "box/sqlite_linked.hpp"
#include "box/sqlite_store.hpp"
#include "programs/box/tagbox_run.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/memory_bound.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box_fixtures::disk_of;

// Where a test's catalogue is: `where` opens it again (in another process too).
struct StoreUnderTest {
    const char* name;
    // The place of a new, empty catalogue; empty with `why_not` when the kind cannot run here.
    std::string (*make_place)(const test_kit::TempFolder& folder, std::string& why_not);
    std::unique_ptr<box::BoxStore> (*open)(const std::string& place);
    // Runs statements on the store's database behind its back; false when they failed.
    bool (*change)(box::BoxStore& store, const std::string& sql);
};

const StoreUnderTest store_kinds[] = {
    {"sqlite", [](const test_kit::TempFolder& folder, std::string&) { return (folder / "box.db").string(); },
     [](const std::string& place) -> std::unique_ptr<box::BoxStore> { return box_fixtures::open_file_store(place); },
     [](box::BoxStore& store, const std::string& sql) {
         return dynamic_cast<box::SqliteStore&>(store).database().exec(sql.c_str());
     }},
    {"postgresql",
     [](const test_kit::TempFolder&, std::string& why_not) -> std::string {
         auto* server = test_kit::PostgresServer::shared(why_not);
         return server != nullptr ? server->new_database("stores") : std::string();
     },
     [](const std::string& place) -> std::unique_ptr<box::BoxStore> { return box_fixtures::open_server_store(place); },
     [](box::BoxStore& store, const std::string& sql) {
         return !dynamic_cast<box::PgStore&>(store).connection().exec(sql);
     }},
};

// The number a disk got, or -1 with the store's words.
std::int64_t added(box::BoxStore& store, const box::DiskRecord& disk)
{
    auto kept = store.add(disk);
    if (const auto* error = std::get_if<box::StoreError>(&kept)) {
        ADD_FAILURE() << error->message;
        return -1;
    }
    return std::get<std::int64_t>(kept);
}

class BoxStores : public testing::TestWithParam<StoreUnderTest> {
protected:
    void SetUp() override
    {
        std::string why_not;
        place_ = GetParam().make_place(folder_, why_not);
        if (place_.empty()) {
            GTEST_SKIP() << why_not;
        }
        store_ = GetParam().open(place_);
        ASSERT_TRUE(store_) << place_;
    }

    std::vector<box::StoredDisk> every_disk(box::BoxStore& store)
    {
        std::vector<box::StoredDisk> disks;
        EXPECT_FALSE(store.each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
        return disks;
    }

    std::vector<box::FoundDisk> found(const std::string& pattern)
    {
        const std::vector patterns{*box::key_pattern(pattern)};
        auto result = store_->find(patterns);
        EXPECT_TRUE(std::holds_alternative<std::vector<box::FoundDisk>>(result)) << pattern;
        return std::holds_alternative<std::vector<box::FoundDisk>>(result)
                   ? std::get<std::vector<box::FoundDisk>>(result)
                   : std::vector<box::FoundDisk>{};
    }

    test_kit::TempFolder folder_;
    std::string place_;
    std::unique_ptr<box::BoxStore> store_;
};

TEST_P(BoxStores, KeepEveryFieldAndNumberDisksInTheOrderRecorded)
{
    auto disk = disk_of("key-1", "GAMES", {"GAME.EXE", "\xE2\x98\xBA.TXT"});
    disk.volume_label = "GAMES";
    disk.volume_serial = 0xDEADBEEF;
    disk.source_size = 1474560;
    disk.source_sha256 = std::string(64, 'a');
    disk.label_bytes = {0x1B, 0x40, 0x00, 0xFF, '\\', 'x', 0x0D, 0x0A};
    auto failed = disk_of("key-2", "BAD", {});
    failed.outcome = box::Outcome::error;
    failed.error_number = 71;
    failed.error_detail = "sector 5: not found";
    failed.label_bytes.clear();
    failed.printer_kind.clear();
    ASSERT_EQ(added(*store_, disk), 1);
    ASSERT_EQ(added(*store_, failed), 2);

    auto again = GetParam().open(place_);
    const auto disks = every_disk(*again);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].number, 1);
    EXPECT_EQ(disks[0].record, disk);
    EXPECT_EQ(disks[1].number, 2);
    EXPECT_EQ(disks[1].record, failed);
    const auto called = std::get<std::vector<box::StoredDisk>>(again->disks_called("games"));
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0].record.label_bytes, disk.label_bytes);
    EXPECT_EQ(std::get<std::vector<box::StoredDisk>>(again->disks_called("2"))[0].record.disk_name, "BAD");
}

// A disk's whole tree and the members of its archives come back as they
// went in, in their order; a tree larger than one statement's parameters
// (a server takes 65535) is kept whole, and a record sent twice keeps its
// tree once.
TEST_P(BoxStores, KeepTheWholeTreeAndTheArchiveMembers)
{
    auto disk = disk_of("tree-1", "DOOM", {"GAMES"});
    disk.tree_scope = box::TreeScope::whole;
    disk.tree = {{"GAMES", 0, 0x1065, 0x4820, 0x10, ""},
                 {"GAMES\\DOOM\\DOOM.EXE", 700000, 0x1066, 0x4821, 0x21, std::string(64, 'b')},
                 {"GAMES\\\xE2\x98\xBA.ZIP", 5000, 1, 2, 0x20, std::string(64, 'c')}};
    disk.tree_notes = "GAMES\\OLD: the folder's cluster chain loops\n";
    disk.members = {{"GAMES\\\xE2\x98\xBA.ZIP", "docs/read\xFFme.txt", 12, 3, 4, false, false},
                    {"GAMES\\\xE2\x98\xBA.ZIP", "inner.zip", 7, 5, 6, false, true},
                    {"GAMES\\\xE2\x98\xBA.ZIP", "docs/", 0, 0, 0, true, false}};
    auto big = disk_of("tree-2", "BIG", {});
    big.tree_scope = box::TreeScope::whole;
    for (std::uint32_t i = 0; i < 9000; ++i) {
        big.tree.push_back({"WIDE\\F" + std::to_string(i) + ".TXT", i, 1, 2, 0x20, std::string(64, 'd')});
    }
    auto root_only = disk_of("tree-3", "DEVICE", {"A.TXT"});
    root_only.tree_scope = box::TreeScope::root;
    root_only.tree = {{"A.TXT", 5, 1, 2, 0x20, ""}};
    ASSERT_EQ(added(*store_, disk), 1);
    ASSERT_EQ(added(*store_, big), 2);
    ASSERT_EQ(added(*store_, root_only), 3);
    ASSERT_EQ(added(*store_, disk), 1);

    const auto disks = every_disk(*GetParam().open(place_));
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].record, disk);
    EXPECT_EQ(disks[1].record, big);
    EXPECT_EQ(disks[2].record, root_only);
    EXPECT_EQ(disks[2].record.tree_scope, box::TreeScope::root);
}

// `tagbox add` of an image made with mtools that holds a ZIP made with zip:
// the record keeps each member with the archive's path on the disk, a
// stored inner archive's members with the inner one's path after it.
TEST_P(BoxStores, AddKeepsTheMembersOfAnArchiveOnTheDisk)
{
    if (!test_kit::mtools_available() || std::system("command -v zip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "mtools or zip is not installed";
    }
    const auto work = folder_ / "zip";
    std::filesystem::create_directories(work / "docs");
    test_kit::write_bytes(work / "readme.txt", "abc");
    test_kit::write_bytes(work / "docs" / "note.txt", "hello");
    test_kit::write_bytes(work / "x.txt", "0123456789");
    const std::string in = "cd " + test_kit::shell_quoted(work) + " && ";
    ASSERT_EQ(std::system((in + "zip -q inner.zip x.txt && zip -q -r pack.zip readme.txt docs && "
                                "zip -q -0 pack.zip inner.zip")
                              .c_str()),
              0);
    const auto image = folder_ / "disk.img";
    ASSERT_TRUE(test_kit::make_floppy(image, "1440", "ZIPS", {{"PACK.ZIP", test_kit::file_bytes(work / "pack.zip")}}));

    std::vector<std::string_view> args{place_, "add", image.native()};
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(tagbox::run_tagbox(args, box::linked_sqlite(), {out, err, false}), 0) << err.str();

    const auto disks = every_disk(*GetParam().open(place_));
    ASSERT_EQ(disks.size(), 1u);
    using Member = std::tuple<std::string, std::string, std::uint64_t, bool, bool>;
    std::set<Member> members;
    for (const auto& member : disks[0].record.members) {
        members.emplace(member.archive_path, member.path, member.size, member.folder, member.inner_archive);
        EXPECT_NE(member.date, 0) << member.path;
    }
    EXPECT_EQ(members,
              (std::set<Member>{{"PACK.ZIP", "readme.txt", 3, false, false},
                                {"PACK.ZIP", "docs", 0, true, false},
                                {"PACK.ZIP", "docs/note.txt", 5, false, false},
                                {"PACK.ZIP", "inner.zip", std::filesystem::file_size(work / "inner.zip"), false, true},
                                {"PACK.ZIP/inner.zip", "x.txt", 10, false, false}}));
    EXPECT_EQ(disks[0].record.members.size(), 5u);
    EXPECT_EQ(disks[0].record.tree_notes, "");
}

// A find looks into the whole tree of a disk that holds one (its root
// entries are matched there, once) and into the root entries of a disk
// recorded before trees were kept; a plain word is looked for in the name
// or the extension of the last part of the path, never across them.
TEST_P(BoxStores, FindNamesAnywhereInATreeAndInTheRootOfAnOlderDisk)
{
    auto whole = disk_of("t1", "WHOLE", {"GAMES", "ABCDEFGH.EXE"});
    whole.tree_scope = box::TreeScope::whole;
    whole.tree = {{"GAMES", 0, 0, 0, 0x10, ""},
                  {"ABCDEFGH.EXE", 1, 0, 0, 0x20, ""},
                  {"GAMES\\DOOM", 0, 0, 0, 0x10, ""},
                  {"GAMES\\DOOM\\DOOM.EXE", 9, 0, 0, 0x20, std::string(64, 'f')},
                  {"GAMES\\DOOM\\README", 9, 0, 0, 0x20, ""}};
    ASSERT_EQ(added(*store_, whole), 1);
    ASSERT_EQ(added(*store_, disk_of("t2", "OLD", {"DOOM.EXE", "GAMES"})), 2);
    struct Case {
        std::string pattern;
        std::vector<std::string> tree;  // the paths found in disk 1
        std::vector<std::string> root;  // the names found in disk 2
    };
    const std::vector<Case> cases{
        {"DOOM.EXE", {"GAMES\\DOOM\\DOOM.EXE"}, {"DOOM"}},
        {"*.EXE", {"ABCDEFGH.EXE", "GAMES\\DOOM\\DOOM.EXE"}, {"DOOM"}},
        {"GAMES", {"GAMES"}, {"GAMES"}},
        {"oom", {"GAMES\\DOOM", "GAMES\\DOOM\\DOOM.EXE"}, {"DOOM"}},
        {"GHE", {}, {}},
        {"READ*", {"GAMES\\DOOM\\README"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto patterns = std::vector{*box::key_pattern(c.pattern)};
        const auto found = std::get<std::vector<box::FoundDisk>>(store_->find(patterns));
        std::vector<std::string> tree;
        std::vector<std::string> root;
        for (const auto& disk : found) {
            for (const auto& [position, file] : disk.tree_matches) {
                EXPECT_EQ(disk.disk.number, 1);
                EXPECT_EQ(whole.tree.at(static_cast<std::size_t>(position - 1)), file);
                tree.push_back(file.path);
            }
            for (const auto& [position, entry] : disk.matches) {
                EXPECT_EQ(disk.disk.number, 2);
                root.push_back(entry.name);
            }
        }
        EXPECT_EQ(tree, c.tree);
        EXPECT_EQ(root, c.root);
    }
}

// A find folds the letters of code page 437 that it holds in both cases
// (ä and Ä, é and É...) in the names and in the patterns alike, and finds
// the members of the archives on a disk by the last name of their path (a
// name whose bytes are no UTF-8 read as code page 437), each with the
// archive it sits in. The disks come in their order, and in a disk its root
// entries, its tree's entries, then its members.
TEST_P(BoxStores, FindFoldsTheLettersOfCodePage437AndFindsArchiveMembersWithTheirArchive)
{
    ASSERT_EQ(added(*store_, disk_of("f1", "OLD", {"\xC3\x84RGER.TXT", "GAME.EXE"})), 1);
    auto whole = disk_of("f2", "FOLDER", {"\xC3\xA4rger.txt", "GAMES"});
    whole.tree_scope = box::TreeScope::whole;
    whole.tree = {{"\xC3\xA4rger.txt", 1, 0, 0, 0x20, ""},
                  {"GAMES", 0, 0, 0, 0x10, ""},
                  {"GAMES\\PACK.ZIP", 9, 0, 0, 0x20, ""},
                  {"GAMES\\\xC3\x89"
                   "CLAIR.DOC",
                   2, 0, 0, 0x20, ""}};
    whole.members = {{"GAMES\\PACK.ZIP", "docs/", 0, 0, 0, true, false},
                     {"GAMES\\PACK.ZIP", "docs/\xC3\x84rger.txt", 5, 1, 2, false, false},
                     {"GAMES\\PACK.ZIP", "\x8ERGER.DOC", 7, 0, 0, false, false},
                     {"GAMES\\PACK.ZIP/inner.zip", "x\\game.exe", 3, 0, 0, false, false}};
    ASSERT_EQ(added(*store_, whole), 2);
    struct Case {
        std::string pattern;
        std::vector<std::string> found;  // "disk: root entry", "disk: tree path", "disk: archive > member"
    };
    const std::vector<Case> cases{
        {"\xC3\xA4*",
         {"1: \xC3\x84RGER", "2: \xC3\xA4rger.txt", "2: GAMES\\PACK.ZIP > docs/\xC3\x84rger.txt",
          "2: GAMES\\PACK.ZIP > \x8ERGER.DOC"}},
        {"\xC3\x84*.txt", {"1: \xC3\x84RGER", "2: \xC3\xA4rger.txt", "2: GAMES\\PACK.ZIP > docs/\xC3\x84rger.txt"}},
        {"\xC3\xA4RGER.TXT", {"1: \xC3\x84RGER", "2: \xC3\xA4rger.txt", "2: GAMES\\PACK.ZIP > docs/\xC3\x84rger.txt"}},
        {"\xC3\xA4rg",
         {"1: \xC3\x84RGER", "2: \xC3\xA4rger.txt", "2: GAMES\\PACK.ZIP > docs/\xC3\x84rger.txt",
          "2: GAMES\\PACK.ZIP > \x8ERGER.DOC"}},
        {"\xC3\xA9"
         "clair.*",
         {"2: GAMES\\\xC3\x89"
          "CLAIR.DOC"}},
        {"*.doc",
         {"2: GAMES\\\xC3\x89"
          "CLAIR.DOC",
          "2: GAMES\\PACK.ZIP > \x8ERGER.DOC"}},
        {"game.exe", {"1: GAME", "2: GAMES\\PACK.ZIP/inner.zip > x\\game.exe"}},
        {"docs", {"2: GAMES\\PACK.ZIP > docs/"}},
        {"zip", {"2: GAMES\\PACK.ZIP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> found;
        for (const auto& disk : this->found(c.pattern)) {
            const std::string number = std::to_string(disk.disk.number) + ": ";
            for (const auto& [position, entry] : disk.matches) {
                found.push_back(number + entry.name);
            }
            for (const auto& [position, file] : disk.tree_matches) {
                EXPECT_EQ(whole.tree.at(static_cast<std::size_t>(position - 1)), file);
                found.push_back(number + file.path);
            }
            for (const auto& [position, member] : disk.member_matches) {
                EXPECT_EQ(whole.members.at(static_cast<std::size_t>(position - 1)), member);
                found.push_back(number + member.archive_path + " > " + member.path);
            }
        }
        EXPECT_EQ(found, c.found);
    }
}

// A disk read again after others were recorded keeps its place in a find's
// answer: the disks in their order, each once with its matches together,
// whatever order their keys were kept in.
TEST_P(BoxStores, FindGivesTheDisksInTheirOrderAfterOneIsReadAgain)
{
    const auto with_tree = [](const std::string& key, const std::vector<std::string>& paths) {
        auto disk = disk_of(key, key, {});
        disk.tree_scope = box::TreeScope::whole;
        for (const auto& path : paths) {
            disk.tree.push_back({path, 1, 0, 0, 0x20, ""});
        }
        disk.members = {{paths.front(), key + ".TXT", 1, 0, 0, false, false}};
        return disk;
    };
    ASSERT_EQ(added(*store_, with_tree("A", {"A.ZIP", "A1.TXT"})), 1);
    ASSERT_EQ(added(*store_, with_tree("B", {"B.ZIP", "B1.TXT"})), 2);
    ASSERT_FALSE(store_->set_tree(1, with_tree("A", {"A.ZIP", "A2.TXT", "A3.TXT"})));
    ASSERT_EQ(added(*store_, with_tree("C", {"C.ZIP", "C1.TXT"})), 3);
    std::vector<std::string> found;
    for (const auto& disk : this->found("*.TXT")) {
        std::string line = std::to_string(disk.disk.number) + ":";
        for (const auto& [position, file] : disk.tree_matches) {
            line += " " + file.path;
        }
        for (const auto& [position, member] : disk.member_matches) {
            line += " " + member.path;
        }
        found.push_back(line);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"1: A2.TXT A3.TXT A.TXT", "2: B1.TXT B.TXT", "3: C1.TXT C.TXT"}));
}

// tagbox find answers as grep does: the matches and exit status 0; no match
// at all, nothing on the standard output, one line on the standard error
// and exit status 1; a word that is no pattern, exit status 2. A member is
// shown with its path, the archive it sits in and its disk above it, its
// bytes that are no UTF-8 as their escapes.
TEST_P(BoxStores, TagboxFindAnswersAsGrepDoes)
{
    auto disk = disk_of("g1", "PACKED", {"PACK.ZIP"});
    disk.tree_scope = box::TreeScope::whole;
    disk.tree = {{"PACK.ZIP", 9, 0x1065, 0x4820, 0x20, ""}};
    disk.members = {{"PACK.ZIP", "docs/\x8ERGER.DOC", 123456, 0x1065, 0x4820, false, false}};
    ASSERT_EQ(added(*store_, disk), 1);
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out_holds;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"\xC3\xA4rger.doc"}, 0, "\n          123456  1988-03-05 09:01        docs/\\x8ERGER.DOC in PACK.ZIP\n", ""},
        {{"pack.zip", "NOTHING"}, 0, "\n               9  1988-03-05 09:01  -----A  PACK.ZIP\n", ""},
        {{"NOTHING", "*.XYZ"}, 1, "", "tagbox: nothing matches NOTHING *.XYZ\n"},
        {{"A.B.C"}, 2, "", "tagbox: 'A.B.C' is no file pattern\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        std::vector<std::string> words{place_, "find"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const auto ran = box_fixtures::run_tagbox(words);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        if (c.out_holds.empty()) {
            EXPECT_EQ(ran.out, "");
        } else {
            EXPECT_EQ(ran.out.rfind("    1  2024-05-01 12:00  PACKED", 0), 0u) << ran.out;
            EXPECT_NE(ran.out.find(c.out_holds), std::string::npos) << ran.out;
            EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 2) << ran.out;
        }
    }
}

// A stream that keeps nothing and counts the lines written to it.
class LineCounter : public std::streambuf {
public:
    std::size_t lines = 0;

protected:
    int_type overflow(int_type c) override
    {
        lines += c == '\n' ? 1 : 0;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        lines += static_cast<std::size_t>(std::count(text, text + count, '\n'));
        return count;
    }
};

// The address space the process has mapped, from /proc/self/status.
std::size_t mapped_bytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    std::size_t kib = 0;
    while (status >> word) {
        if (word == "VmSize:") {
            status >> kib;
            break;
        }
    }
    return kib * 1024;
}

// tagbox find of 200,000 matches in a child held to 48 MiB of address space
// more than it has mapped when it starts: the matches go to the output as
// they are read, not gathered first (that took 150 MiB and more).
TEST_P(BoxStores, FindOfAHugeAnswerStaysWithinAFewMegabytes)
{
    if (!test_kit::address_space_can_be_bounded) {
        GTEST_SKIP() << "the address space cannot be bounded under AddressSanitizer";
    }
    constexpr std::size_t matches = 200000;
    auto disk = disk_of("huge", "HUGE", {});
    disk.tree_scope = box::TreeScope::whole;
    for (std::size_t i = 0; i < matches; ++i) {
        disk.tree.push_back(
            {"DATA\\F" + std::to_string(i) + ".DAT", static_cast<std::uint32_t>(i), 1, 2, 0x20, std::string(64, 'e')});
    }
    ASSERT_EQ(added(*store_, disk), 1);
    disk.tree.clear();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test_kit::bound_address_space(mapped_bytes() + (std::size_t{48} << 20));
        try {
            LineCounter counter;
            std::ostream out(&counter);
            std::ostringstream err;
            const std::vector<std::string_view> args{place_, "find", "*.DAT"};
            const int status = tagbox::run_tagbox(args, box::linked_sqlite(), {out, err, false});
            ::_exit(status == 0 && counter.lines == matches + 1 ? 0 : 1);
        } catch (...) {
            ::_exit(3);  // out of memory
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A disk read again gets its new tree in place of the old one, and is
// found by it; the rest of its record and the other disks stay as they were.
TEST_P(BoxStores, ReplaceADisksTreeAndFindItByTheNewOne)
{
    ASSERT_EQ(added(*store_, disk_of("r1", "OLD", {"OLD.TXT"})), 1);
    auto other = disk_of("r2", "OTHER", {"X.TXT"});
    other.tree_scope = box::TreeScope::whole;
    other.tree = {{"X.TXT", 1, 0, 0, 0x20, ""}};
    ASSERT_EQ(added(*store_, other), 2);
    auto again = disk_of("r1", "OLD", {"OLD.TXT"});
    again.tree_scope = box::TreeScope::whole;
    again.tree = {{"OLD.TXT", 7, 0, 0, 0x20, std::string(64, '1')}, {"NEW\\NEW.TXT", 3, 0, 0, 0x20, ""}};
    again.tree_notes = "NEW\\GONE: the folder's cluster chain loops\n";
    again.members = {{"NEW\\A.ZIP", "a.txt", 1, 0, 0, false, false}};
    ASSERT_FALSE(store_->set_tree(1, again));
    again.tree.pop_back();
    again.members.clear();
    again.tree_notes.clear();
    ASSERT_FALSE(store_->set_tree(1, again)) << "a second time, over the first";
    const auto disks = every_disk(*GetParam().open(place_));
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].record, again);
    EXPECT_EQ(disks[1].record, other);
    const auto patterns = std::vector{*box::key_pattern("OLD.TXT")};
    const auto found = std::get<std::vector<box::FoundDisk>>(store_->find(patterns));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].matches.empty()) << "its root entries are now matched in its tree";
    ASSERT_EQ(found[0].tree_matches.size(), 1u);
    EXPECT_EQ(found[0].tree_matches[0].second.size, 7u);
}

TEST_P(BoxStores, KeepARecordSentTwiceOnce)
{
    const auto disk = disk_of("same-key", "ONCE", {"A.COM", "B.COM"});
    EXPECT_EQ(added(*store_, disk), 1);
    // Sent again, as after a connection that dropped past the commit.
    auto again = GetParam().open(place_);
    EXPECT_EQ(added(*again, disk), 1);
    const auto disks = every_disk(*again);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].record.entries.size(), 2u);
}

TEST_P(BoxStores, FindByExactNamePrefixLeadingWildcardAndWord)
{
    ASSERT_EQ(added(*store_, disk_of("k1", "ONE", {"DBASE.EXE", "GAME1.EXE", "README.TXT"})), 1);
    ASSERT_EQ(added(*store_, disk_of("k2", "TWO", {"GAME2.COM", "dbase.ovl"})), 2);
    ASSERT_EQ(added(*store_, disk_of("k3", "THREE", {"NOTES.DOC"})), 3);
    // Names outside ASCII, with words of one and two such characters.
    ASSERT_EQ(added(*store_, disk_of("k4", "LIEDER", {"GRÜßE.TXT", "üß.DOC", "♪.MID", "LIED♪.MID", "MUSIK.♪♪"})), 4);
    struct Case {
        std::string pattern;
        std::vector<std::pair<std::string, std::vector<std::string>>> expected;  // disk, its matching names
    };
    const std::vector<Case> cases{
        {"DBASE.EXE", {{"ONE", {"DBASE"}}}},
        {"game?.*", {{"ONE", {"GAME1"}}, {"TWO", {"GAME2"}}}},
        {"*.EXE", {{"ONE", {"DBASE", "GAME1"}}}},
        {"*.OVL", {{"TWO", {"dbase"}}}},
        {"base", {{"ONE", {"DBASE"}}, {"TWO", {"dbase"}}}},
        {"*.XYZ", {}},
        {"üß", {{"LIEDER", {"GRÜßE", "üß"}}}},
        {"ß", {{"LIEDER", {"GRÜßE", "üß"}}}},
        {"♪", {{"LIEDER", {"♪", "LIED♪", "MUSIK"}}}},
        {"♪♪", {{"LIEDER", {"MUSIK"}}}},
        {"Üß", {{"LIEDER", {"GRÜßE", "üß"}}}},
        {"üß*.*", {{"LIEDER", {"üß"}}}},
        {"♪?.*", {{"LIEDER", {"♪"}}}},
        {"*.♪♪?", {{"LIEDER", {"MUSIK"}}}},
        {"LIED♪.MID", {{"LIEDER", {"LIED♪"}}}},
        {"GR*.T?T", {{"LIEDER", {"GRÜßE"}}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::vector<std::string>>> got;
        for (const auto& disk : found(c.pattern)) {
            std::vector<std::string> names;
            for (const auto& [position, entry] : disk.matches) {
                names.push_back(entry.name);
            }
            got.emplace_back(disk.disk.record.disk_name, names);
        }
        EXPECT_EQ(got, c.expected) << c.pattern;
    }
}

TEST_P(BoxStores, KeepNamesOfQuotesSemicolonsAndBackslashesAsTheyAre)
{
    const std::string hostile_disk = R"(O'Neil"; DROP TABLE disks; --\ \\)";
    const std::string hostile_file = R"('\;%_")";
    auto disk = disk_of("k'\\;", hostile_disk, {hostile_file + ".[*]", "%_\\.;'"});
    disk.source_path = R"(C:\BOX\'a';"b".img)";
    ASSERT_EQ(added(*store_, disk), 1);
    const auto disks = every_disk(*store_);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].record, disk);
    EXPECT_EQ(std::get<std::vector<box::StoredDisk>>(store_->disks_called(hostile_disk)).size(), 1u);
    struct Case {
        std::string pattern;
        std::string expected_name;
    };
    // Each found as it is, and a LIKE or GLOB character in a name only itself.
    for (const Case& c : std::vector<Case>{
             {"%_\\.;'", "%_\\"}, {"'\\;%_\"*.*", hostile_file}, {"*.[*]", hostile_file}, {";'", "%_\\"}}) {
        const auto hits = found(c.pattern);
        ASSERT_EQ(hits.size(), 1u) << c.pattern;
        ASSERT_EQ(hits[0].matches.size(), 1u) << c.pattern;
        EXPECT_EQ(hits[0].matches[0].second.name, c.expected_name) << c.pattern;
    }
    EXPECT_TRUE(found("_*.*").empty()) << "an underscore is no wildcard";
}

TEST_P(BoxStores, StationsRecordingAtOnceLoseNothingAndNumberNothingTwice)
{
    constexpr int stations = 4;
    constexpr int per_station = 40;
    std::vector<pid_t> children;
    for (int station = 0; station < stations; ++station) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = GetParam().open(place_);
            int kept = 0;
            for (int i = 0; store && i < per_station; ++i) {
                auto disk =
                    disk_of("s" + std::to_string(station) + "-" + std::to_string(i), "D", {"A.COM", "B.EXE", "C.BAT"});
                disk.station = "desk-" + std::to_string(station);
                kept += std::holds_alternative<std::int64_t>(store->add(disk)) ? 1 : 0;
            }
            ::_exit(kept == per_station ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto disks = every_disk(*store_);
    EXPECT_EQ(disks.size(), std::size_t{stations * per_station});
    std::set<std::int64_t> numbers;
    std::set<std::string> keys;
    std::map<std::string, int> by_station;
    for (const auto& disk : disks) {
        numbers.insert(disk.number);
        keys.insert(disk.record.record_key);
        ++by_station[disk.record.station];
        EXPECT_EQ(disk.record.entries.size(), 3u);
    }
    EXPECT_EQ(numbers.size(), disks.size());
    EXPECT_EQ(keys.size(), disks.size());
    for (int station = 0; station < stations; ++station) {
        EXPECT_EQ(by_station["desk-" + std::to_string(station)], per_station);
    }
}

// A value that the record cannot hold, or that is not of its column's type
// (changed by another hand: on the server, the column's type first), is
// reported naming the statement and the column, by every read.
TEST_P(BoxStores, SayWhichColumnOfWhichStatementHoldsAValueThatIsNotTheSchemas)
{
    struct Case {
        const char* what;
        std::string file_sql;    // on the SQLite file
        std::string server_sql;  // on the server
        std::string column;
        std::string read_whole;  // the statement of a whole read that meets it
        std::string find;        // and of a find
    };
    const std::vector<Case> cases{
        {"an attribute byte of 300", "UPDATE entries SET attributes = 300", "UPDATE entries SET attributes = 300",
         "column attributes holds 300, out of range", "read a disk's entries", "find entries"},
        {"a serial number past 32 bits", "UPDATE disks SET volume_serial = 99999999999",
         "UPDATE disks SET volume_serial = 99999999999", "column volume_serial holds 99999999999, out of range",
         "read the disks", "find entries"},
        {"words in a number", "UPDATE disks SET bytes_free = 'lots'",
         "ALTER TABLE disks ALTER COLUMN bytes_free TYPE text; UPDATE disks SET bytes_free = 'lots'",
         "column bytes_free holds 'lots', not a number", "read the disks", "find entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test_kit::TempFolder folder;
        std::string why_not;
        const std::string place = GetParam().make_place(folder, why_not);
        auto store = GetParam().open(place);
        ASSERT_TRUE(store) << place;
        ASSERT_EQ(added(*store, disk_of("k1", "ONE", {"GAME.EXE"})), 1);
        ASSERT_TRUE(GetParam().change(*store, std::string(GetParam().name) == "sqlite" ? c.file_sql : c.server_sql));
        const auto listed = store->each_disk(true, [](const box::StoredDisk&) {});
        ASSERT_TRUE(listed);
        EXPECT_NE(listed->message.find(c.column), std::string::npos) << listed->message;
        EXPECT_NE(listed->message.find(c.read_whole + ": "), std::string::npos) << listed->message;
        const std::vector patterns{*box::key_pattern("GAME.EXE")};
        const auto found = store->find(patterns);
        ASSERT_TRUE(std::holds_alternative<box::StoreError>(found));
        const auto& said = std::get<box::StoreError>(found).message;
        EXPECT_NE(said.find(c.column), std::string::npos) << said;
        const bool file = std::string(GetParam().name) == "sqlite";
        // The file store reads the disks of a find apart from their entries.
        const std::string find_statement = !file || c.read_whole != "read the disks" ? c.find : "read the disks found";
        EXPECT_NE(said.find(find_statement + ": "), std::string::npos) << said;
    }
}

// A disk's description is kept and read again as it went in, replaced by
// a new reading of its tree; find_text gives the disks whose description
// holds a word in any case of its letters, ASCII or code page 437 (a word
// of ASCII alone is looked up through the server's or the file's own
// LIKE first), with the first line that holds it; LIKE's own characters
// in the word are letters like any other.
TEST_P(BoxStores, KeepTheDescriptionAndFindTheDisksWhoseDescriptionHoldsAWord)
{
    auto doom = disk_of("d1", "DOOM", {"FILE_ID.DIZ"});
    doom.tree_scope = box::TreeScope::whole;
    doom.description = "DOOM II shareware\nid Software, 100% fun\n";
    auto games = disk_of("d2", "SPIELE", {"FILE_ID.DIZ"});
    games.tree_scope = box::TreeScope::whole;
    games.description = "Mensch ärgere dich nicht\nΣIGMA and ÉCOLE\n";
    ASSERT_EQ(added(*store_, doom), 1);
    ASSERT_EQ(added(*store_, games), 2);
    ASSERT_EQ(added(*store_, disk_of("d3", "PLAIN", {"DOOM.EXE"})), 3);
    EXPECT_EQ(every_disk(*GetParam().open(place_)).at(1).record, games);

    struct Case {
        std::string word;
        std::vector<std::pair<std::int64_t, std::string>> found;  // each disk and its line
    };
    const std::vector<Case> cases{
        {"doom", {{1, "DOOM II shareware"}}},
        {"SOFTWARE", {{1, "id Software, 100% fun"}}},
        {"ÄRGERE", {{2, "Mensch ärgere dich nicht"}}},
        {"σigma", {{2, "ΣIGMA and ÉCOLE"}}},
        {"école", {{2, "ΣIGMA and ÉCOLE"}}},
        {"0% f", {{1, "id Software, 100% fun"}}},
        {"%", {{1, "id Software, 100% fun"}}},
        {"_", {}},
        {"o%f", {}},
        {"ware\nid", {}},
        {"i", {{1, "DOOM II shareware"}, {2, "Mensch ärgere dich nicht"}}},
        {"quake", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto result = store_->find_text(c.word);
        ASSERT_TRUE(std::holds_alternative<std::vector<box::TextMatch>>(result))
            << std::get<box::StoreError>(result).message;
        std::vector<std::pair<std::int64_t, std::string>> found;
        for (const auto& match : std::get<std::vector<box::TextMatch>>(result)) {
            EXPECT_EQ(match.text, "description");
            found.emplace_back(match.disk.number, match.line);
        }
        EXPECT_EQ(found, c.found);
    }

    auto again = doom;
    again.description = "QUAKE\n";
    ASSERT_FALSE(store_->set_tree(1, again));
    EXPECT_EQ(every_disk(*GetParam().open(place_)).at(0).record.description, "QUAKE\n");
    const auto quake = std::get<std::vector<box::TextMatch>>(store_->find_text("quake"));
    ASSERT_EQ(quake.size(), 1u);
    EXPECT_EQ(quake[0].disk.number, 1);
    EXPECT_TRUE(std::get<std::vector<box::TextMatch>>(store_->find_text("doom")).empty());
}

// dups groups the records of one disk: two records of one image (by its
// SHA-256), and a disk made again with the same files (another image, the
// same paths and contents); a disk that shares one file with them is no
// copy, but dups --files names that file with each place it has, largest
// first; show names a disk's copies. Without copies dups says so and fails,
// as grep does.
TEST_P(BoxStores, DupsGroupTheRecordsOfOneDiskAndNameTheFilesOfSeveral)
{
    if (!test_kit::mtools_available()) {
        GTEST_SKIP() << "mtools is not installed";
    }
    const auto tagbox = [&](std::vector<std::string> words) {
        words.insert(words.begin(), place_);
        return box_fixtures::run_tagbox(words);
    };
    ASSERT_TRUE(store_->add(disk_of("old", "OLDER", {"A.TXT"})).index() == 0);
    const auto first = folder_ / "first.img";
    const std::vector<test_kit::FloppyFile> files{{"GAME.EXE", std::string(3000, 'g')}, {"README.TXT", "read me"}};
    ASSERT_TRUE(test_kit::make_floppy(first, "1440", "GAMES", files));
    const auto none = tagbox({"dups"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no disk is recorded twice"), std::string::npos) << none.err;
    EXPECT_EQ(tagbox({"dups", "--files"}).status, 1);

    const auto again = folder_ / "again.img";
    std::filesystem::copy_file(first, again);
    const auto remade = folder_ / "remade.img";
    ASSERT_TRUE(test_kit::make_floppy(remade, "720", "OTHER", files));
    const auto other = folder_ / "other.img";
    ASSERT_TRUE(test_kit::make_floppy(other, "720", "OTHER", {{"README.TXT", "read me"}, {"B.TXT", "b"}}));
    const auto added = tagbox({"add", first.string(), again.string(), remade.string(), other.string()});
    ASSERT_EQ(added.status, 0) << added.err;

    const auto dups = tagbox({"dups"});
    EXPECT_EQ(dups.status, 0) << dups.err;
    const std::string head = "2, 3, 4: the same image, the same files\n";
    EXPECT_EQ(dups.out.substr(0, head.size()), head) << dups.out;
    EXPECT_NE(dups.out.find("first.img"), std::string::npos) << dups.out;
    EXPECT_NE(dups.out.find("again.img"), std::string::npos) << dups.out;
    EXPECT_NE(dups.out.find("remade.img"), std::string::npos) << dups.out;
    EXPECT_EQ(dups.out.find("other.img"), std::string::npos) << dups.out;
    EXPECT_EQ(std::count(dups.out.begin(), dups.out.end(), '\n'), 4) << dups.out;

    const auto shared = tagbox({"dups", "--files"});
    EXPECT_EQ(shared.status, 0) << shared.err;
    const auto game = shared.out.find("3,000 bytes  SHA-256 ");
    const auto readme = shared.out.find("7 bytes  SHA-256 ");
    ASSERT_NE(game, std::string::npos) << shared.out;
    ASSERT_NE(readme, std::string::npos) << shared.out;
    EXPECT_LT(game, readme) << "the largest first";
    EXPECT_NE(shared.out.find("on 3 disks\n"), std::string::npos) << shared.out;
    EXPECT_NE(shared.out.find("on 4 disks\n"), std::string::npos) << shared.out;
    EXPECT_NE(shared.out.find("    5  other.img             README.TXT\n"), std::string::npos) << shared.out;
    EXPECT_EQ(shared.out.find("B.TXT"), std::string::npos) << shared.out;

    const auto shown = tagbox({"show", "3"});
    EXPECT_NE(shown.out.find("\nCopies   2, 4 (the same image, the same files)\n"), std::string::npos) << shown.out;
    EXPECT_EQ(tagbox({"show", "5"}).out.find("Copies"), std::string::npos);
}

// The records of one disk made before trees were kept are told by their
// root entries; a disk of other entries is none of them.
TEST_P(BoxStores, DupsTellTheOlderRecordsOfOneDiskByTheirRootEntries)
{
    auto copy = disk_of("o2", "SAME", {"A.TXT", "B.COM"});
    std::reverse(copy.entries.begin(), copy.entries.end());
    for (const auto& disk : {disk_of("o1", "SAME", {"A.TXT", "B.COM"}), copy, disk_of("o3", "OTHER", {"A.TXT"})}) {
        ASSERT_GT(added(*store_, disk), 0);
    }
    auto groups = store_->copies();
    ASSERT_TRUE(std::holds_alternative<std::vector<box::CopyGroup>>(groups));
    const auto& found = std::get<std::vector<box::CopyGroup>>(groups);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].disks.size(), 2u);
    EXPECT_EQ(found[0].disks[0].number, 1);
    EXPECT_EQ(found[0].disks[1].record.source_path, "box/o2.img");
    EXPECT_EQ(found[0].bases, std::vector{box::CopyBasis::root_entries});
}

// The copies of one disk, as show names them, are the group of all the
// copies that holds it, found from that disk alone: through a chain of
// bases too (the first disk's image is the second's, whose files are the
// third's), while a disk that shares one file with them, or one file that
// every disk holds, is no copy.
TEST_P(BoxStores, CopiesOfOneDiskAreItsGroupOfAllTheCopies)
{
    const auto whole = [](const std::string& key, const std::string& image, std::vector<std::string> digests) {
        auto disk = disk_of(key, "WHOLE", {"COMMAND.COM"});
        disk.source_sha256 = image;
        disk.tree_scope = box::TreeScope::whole;
        disk.tree.push_back({"COMMAND.COM", 11, 0x1065, 0x4820, 0x20, std::string(64, 'c')});
        disk.tree.push_back({"GAMES", 0, 0x1065, 0x4820, 0x10, ""});
        for (std::size_t i = 0; i < digests.size(); ++i) {
            disk.tree.push_back({"GAMES\\F" + std::to_string(i) + ".DAT", 100, 0x1065, 0x4820, 0x20, digests[i]});
        }
        return disk;
    };
    const std::string x(64, '1');
    const std::string y(64, '2');
    const std::string z(64, '3');
    auto again = whole("c", y, {"f3", "f4"});
    std::reverse(again.tree.begin(), again.tree.end());
    auto reversed = disk_of("r2", "OLD", {"A.TXT", "B.COM"});
    std::reverse(reversed.entries.begin(), reversed.entries.end());
    const std::vector<box::DiskRecord> disks{
        whole("a", x, {"f1", "f2"}),               // 1
        whole("b", x, {"f3", "f4"}),               // 2: 1's image
        again,                                     // 3: 2's files, in another order
        whole("d", z, {"f4", "f5"}),               // 4: one file of 3's
        disk_of("r1", "OLD", {"A.TXT", "B.COM"}),  // 5
        reversed,                                  // 6: 5's root entries
        disk_of("r3", "OLD", {"A.TXT"}),           // 7
        whole("e", "", {"f6"}),                    // 8
        whole("f", "", {"f6"}),                    // 9: 8's files, no image digest
        whole("g", "", {}),                        // 10: COMMAND.COM alone
    };
    for (const auto& disk : disks) {
        ASSERT_GT(added(*store_, disk), 0);
    }
    auto all = store_->copies();
    ASSERT_TRUE(std::holds_alternative<std::vector<box::CopyGroup>>(all)) << std::get<box::StoreError>(all).message;
    const auto numbers = [](const box::CopyGroup& group) {
        std::vector<std::int64_t> of;
        for (const auto& disk : group.disks) {
            of.push_back(disk.number);
        }
        return of;
    };
    using Bases = std::vector<box::CopyBasis>;
    struct Case {
        std::int64_t disk;
        std::vector<std::int64_t> copies;  // empty: none
        Bases bases;
    };
    const std::vector<Case> cases{
        {1, {1, 2, 3}, {box::CopyBasis::image, box::CopyBasis::files}},
        {2, {1, 2, 3}, {box::CopyBasis::image, box::CopyBasis::files}},
        {3, {1, 2, 3}, {box::CopyBasis::image, box::CopyBasis::files}},
        {4, {}, {}},
        {5, {5, 6}, {box::CopyBasis::root_entries}},
        {6, {5, 6}, {box::CopyBasis::root_entries}},
        {7, {}, {}},
        {8, {8, 9}, {box::CopyBasis::files}},
        {9, {8, 9}, {box::CopyBasis::files}},
        {10, {}, {}},
        {11, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        auto one = store_->copies_of(c.disk);
        ASSERT_TRUE(std::holds_alternative<std::optional<box::CopyGroup>>(one))
            << std::get<box::StoreError>(one).message;
        const auto& group = std::get<std::optional<box::CopyGroup>>(one);
        const auto in_all =
            std::find_if(std::get<std::vector<box::CopyGroup>>(all).begin(),
                         std::get<std::vector<box::CopyGroup>>(all).end(), [&](const box::CopyGroup& g) {
                             const auto of = numbers(g);
                             return std::count(of.begin(), of.end(), c.disk) > 0;
                         });
        if (c.copies.empty()) {
            EXPECT_FALSE(group.has_value());
            EXPECT_EQ(in_all, std::get<std::vector<box::CopyGroup>>(all).end());
            continue;
        }
        ASSERT_TRUE(group.has_value());
        EXPECT_EQ(numbers(*group), c.copies);
        EXPECT_EQ(group->bases, c.bases);
        EXPECT_EQ(group->disks.front().record.record_key,
                  disks.at(static_cast<std::size_t>(c.copies[0] - 1)).record_key);
        ASSERT_NE(in_all, std::get<std::vector<box::CopyGroup>>(all).end());
        EXPECT_EQ(numbers(*in_all), c.copies);
        EXPECT_EQ(in_all->bases, c.bases);
    }

    const auto shown = box_fixtures::run_tagbox({place_, "show", "3"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\nCopies   1, 2 (the same image, the same files)\n"), std::string::npos) << shown.out;
    const auto alone = box_fixtures::run_tagbox({place_, "show", "4"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out.find("Copies"), std::string::npos) << alone.out;
}

INSTANTIATE_TEST_SUITE_P(Both, BoxStores, testing::ValuesIn(store_kinds),
                         [](const testing::TestParamInfo<StoreUnderTest>& kind) {
                             return std::string(kind.param.name);
                         });

}  // namespace
