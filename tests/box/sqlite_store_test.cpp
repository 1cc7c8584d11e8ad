// The SQLite store on real files: what it keeps comes back whole; a file it
// must not take is refused with its path and reason and left as it was; an
// older file is upgraded; two writers at once, processes that make one new
// file at once and a writer killed in the middle lose nothing and leave no
// half-kept disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "box/sqlite_schema.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/find_while_checks.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/memory_catalogue.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box_fixtures::disk_of;
using box_fixtures::open_file_store;
using box_fixtures::open_problem;

// Reads in binary, so a comparison of two readings is byte for byte. A file that cannot be opened
// gives an empty string.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<box::StoredDisk> every_disk(box::BoxStore& store)
{
    std::vector<box::StoredDisk> disks;
    EXPECT_FALSE(store.each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
    return disks;
}

// What a raw SQL look at the file says.
std::int64_t count_of(box::SqliteStore& store, const char* sql)
{
    box::Statement count(store.database(), sql);
    // A query that gives no row answers -1, which no count(*) can, so it fails every comparison
    // made with it here instead of passing for an empty table.
    return count.next_row() ? count.integer(0) : -1;
}

// The first store is closed at the end of its block and the file is opened anew, so the comparison
// is with what reached the file and not with anything still in memory.
TEST(SqliteStore, KeepsEveryFieldAndGivesNumbersInTheOrderRecorded)
{
    test_kit::TempFolder folder;
    // The name holds both kinds of quote and a piece of SQL, which would break or change a
    // statement that had it pasted in. The second file name holds the three UTF-8 bytes of U+263A.
    auto disk = disk_of("key-1", "GAMES 'n' \"; DROP TABLE disks; --", {"GAME.EXE", "\xE2\x98\xBA.TXT"});
    disk.volume_label = "GAMES";
    // Above 2147483647, so a serial squeezed through a signed 32-bit number would come back
    // negative.
    disk.volume_serial = 0xDEADBEEF;
    disk.source_size = 1474560;
    disk.source_sha256 = std::string(64, 'a');
    {
        auto store = open_file_store(folder / "box.db");
        ASSERT_TRUE(store);
        // std::get throws if add returned anything but a number, so a refused record fails the
        // test here.
        EXPECT_EQ(std::get<std::int64_t>(store->add(disk)), 1);
        auto skipped = disk_of("key-2", "XX", {});
        skipped.outcome = box::Outcome::skipped;
        skipped.label_bytes.clear();
        skipped.printer_kind.clear();
        EXPECT_EQ(std::get<std::int64_t>(store->add(skipped)), 2);
    }
    auto store = open_file_store(folder / "box.db");
    const auto disks = every_disk(*store);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].number, 1);
    EXPECT_EQ(disks[0].record, disk);
    EXPECT_EQ(disks[1].record.outcome, box::Outcome::skipped);
    // The disk was recorded as XX, so a lookup by name takes no notice of case.
    const auto called = std::get<std::vector<box::StoredDisk>>(store->disks_called("xx"));
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0].number, 2);
    // No disk is named 1, so this lookup goes by number.
    EXPECT_EQ(std::get<std::vector<box::StoredDisk>>(store->disks_called("1"))[0].record, disk);
}

// The counts of SQLite's memory are one lock of the whole process, which
// the threads of tagbox serve would all wait on: the linked library keeps
// none, so the highest use it tells stays 0 after a store has been used.
TEST(SqliteStore, TheLinkedLibraryKeepsNoProcessWideMemoryCounts)
{
    const test_kit::TempFolder folder;
    auto store = box_fixtures::open_file_store((folder / "box.db").string());
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(box_fixtures::disk_of("k1", "ONE", {"A.EXE"}))));
    sqlite3_int64 used = 0;
    sqlite3_int64 highest = 0;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_EQ(highest, 0);
}

TEST(SqliteStore, ARecordSentTwiceIsKeptOnce)
{
    auto store = test_kit::memory_catalogue(box::linked_sqlite());
    ASSERT_TRUE(store);
    const auto disk = disk_of("same-key", "ONCE", {"A.COM"});
    EXPECT_EQ(std::get<std::int64_t>(store->add(disk)), 1);
    EXPECT_EQ(std::get<std::int64_t>(store->add(disk)), 1);
    EXPECT_EQ(count_of(*store, "SELECT count(*) FROM disks"), 1);
    EXPECT_EQ(count_of(*store, "SELECT count(*) FROM entries"), 1);
}

TEST(SqliteStore, RefusesAFileThatIsNoCatalogueAndLeavesItAsItWas)
{
    test_kit::TempFolder folder;
    {
        std::ofstream(folder / "notes.txt") << "not a database at all, but longer than a header would be....\n";
        // A sound SQLite file, but made through the plain database layer and so without what marks
        // a catalogue. The connection closes at the end of the block, before the file's bytes are
        // read for comparison.
        auto other = box::SqliteDatabase::open(box::linked_sqlite(), (folder / "other.db").string(),
                                               box::SqliteDatabase::Mode::read_write_create);
        ASSERT_TRUE(std::get<std::unique_ptr<box::SqliteDatabase>>(other)->exec(
            "CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
        std::filesystem::create_directory(folder / "folder.db");
    }
    struct Case {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"notes.txt", "not a box catalogue (file is not a database)"},
        {"other.db", "not a box catalogue (an SQLite database of another program)"},
        {"folder.db", "not a box catalogue (not a regular file)"},
    };
    for (const auto& c : cases) {
        const auto path = folder / c.name;
        // A folder has no bytes to compare; the empty string makes the loop pass over that check.
        const auto before = std::filesystem::is_regular_file(path) ? file_text(path) : "";
        EXPECT_EQ(open_problem(path.string()), path.string() + ": " + c.reason);
        if (!before.empty()) {
            EXPECT_EQ(file_text(path), before) << c.name;
        }
        // A -wal file would show that the refused open had already begun to log writes beside a
        // file that is not ours.
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << c.name;
    }
}

TEST(SqliteStore, RefusesAFileOfANewerSchema)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    {
        auto store = open_file_store(path);
        // Only the version number is changed in an otherwise good catalogue, so the refusal can
        // come from nothing else.
        ASSERT_TRUE(store->database().exec("PRAGMA user_version = 99"));
    }
    EXPECT_EQ(open_problem(path), path + ": made by a newer program (schema 99; this one reads up to " +
                                      std::to_string(box::current_schema_version()) + ")");
}

// A file of each older version, with an entry kept as that version kept it:
// upgraded, its entries are found through the table of trigrams, and the
// B-tree indexes and key columns of version 2 are gone.
TEST(SqliteStore, UpgradesAFileOfEachOlderSchemaAndFindsItsOldEntries)
{
    struct Case {
        int version;
        const char* entry;  // the INSERT of one entry at that version
    };
    // The INSERTs name no columns, so each must give as many values as the table had at its
    // version: 8 for version 1, 10 for version 2. The two extra ones are the name and extension
    // joined in capitals, WORDSTARCOM, and the same text backwards.
    const std::vector<Case> cases{
        {1, "INSERT INTO entries VALUES (1, 1, 'WordStar', 'com', 100, 0, 0, 32);"},
        {2, "INSERT INTO entries VALUES (1, 1, 'WordStar', 'com', 100, 0, 0, 32, 'WORDSTARCOM', 'MOCRATSDROW');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test_kit::TempFolder folder;
        const auto path = (folder / "box.db").string();
        {
            auto opened =
                box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
            auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
            // Stops at the old version, which leaves the tables as they stood then for the raw
            // INSERTs below.
            ASSERT_FALSE(box::upgrade_to(db, c.version));
            ASSERT_TRUE(
                db.exec("INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, "
                        "bytes_free, entry_count) VALUES ('old', 'tagscr21', '2023-01-01T00:00:00Z', "
                        "'OLD DISK', 'labelled', 0, 1);"));
            ASSERT_TRUE(db.exec(c.entry));
        }
        // Opening is what upgrades; nothing else is called for it.
        auto store = open_file_store(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
        // Fixed text at the start, at the end, as the whole name, and inside it: dst is found in
        // WorDSTar. The letter case differs from the stored WordStar and com on purpose.
        for (const char* pattern : {"WORD*.COM", "*.COM", "wordstar.com", "dst"}) {
            const auto patterns = std::vector{*box::key_pattern(pattern)};
            const auto found = std::get<std::vector<box::FoundDisk>>(store->find(patterns));
            ASSERT_EQ(found.size(), 1u) << pattern;
            EXPECT_EQ(found[0].disk.record.disk_name, "OLD DISK");
            // Matching ignores case, but the name comes back as it was kept.
            EXPECT_EQ(found[0].matches.at(0).second.name, "WordStar");
        }
        EXPECT_EQ(
            count_of(*store, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'entries_by%'"), 0);
        EXPECT_EQ(count_of(*store, "SELECT count(*) FROM pragma_table_info('entries') WHERE name LIKE '%_key'"), 0);
        // One old entry, one key row: the upgrade neither skipped it nor took it in twice.
        EXPECT_EQ(count_of(*store, "SELECT count(*) FROM entry_keys"), 1);
    }
}

// A file as the catalogue of version 4 wrote it (the disk, its root entry
// and that entry's key) opens and is upgraded: the disk keeps its root
// entries and holds no tree until it is read again, and a disk with its
// whole tree is kept beside it. The upgrade is one transaction: a file in
// which it cannot be made (a table of that name is there already) is left
// at version 4 as it was.
TEST(SqliteStore, AFileOfVersionFourKeepsItsRootEntriesAndTakesTreesAfterTheUpgrade)
{
    const auto version_four = [](const std::string& path, bool in_the_way) {
        auto opened =
            box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        ASSERT_FALSE(box::upgrade_to(db, 4));
        ASSERT_TRUE(
            db.exec("INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, bytes_free, entry_count, "
                    "station) "
                    "VALUES ('old', 'tagscr21', '2023-01-01T00:00:00Z', 'OLD DISK', 'labelled', 0, 1, 'desk');"
                    "INSERT INTO entries VALUES (1, 1, 'DOOM', 'EXE', 100, 0, 0, 32);"
                    "INSERT INTO entry_keys (key, disk, position) VALUES ('DOOM    EXE', 1, 1);"));
        if (in_the_way) {
            ASSERT_TRUE(db.exec("CREATE TABLE archive_members (x);"));
        }
    };
    {
        test_kit::TempFolder folder;
        const auto path = (folder / "box.db").string();
        version_four(path, false);
        auto store = open_file_store(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
        auto whole = disk_of("new", "NEW DISK", {"GAMES"});
        whole.tree_scope = box::TreeScope::whole;
        whole.tree = {{"GAMES", 0, 0, 0, 0x10, ""}, {"GAMES\\DOOM.EXE", 9, 0, 0, 0x20, std::string(64, 'e')}};
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(whole)));
        const auto disks = every_disk(*store);
        ASSERT_EQ(disks.size(), 2u);
        EXPECT_EQ(disks[0].record.tree_scope, box::TreeScope::none);
        EXPECT_TRUE(disks[0].record.tree.empty());
        ASSERT_EQ(disks[0].record.entries.size(), 1u);
        EXPECT_EQ(disks[0].record.entries[0].name, "DOOM");
        EXPECT_EQ(disks[1].record, whole);
    }
    {
        test_kit::TempFolder folder;
        const auto path = (folder / "box.db").string();
        version_four(path, true);
        EXPECT_NE(open_problem(path), "(opened)");
        auto opened = box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_only);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        EXPECT_EQ(box::pragma_number(db, "user_version"), 4);
        box::Statement columns(db, "SELECT count(*) FROM pragma_table_info('disks') WHERE name LIKE 'tree_%'");
        ASSERT_TRUE(columns.next_row());
        EXPECT_EQ(columns.integer(0), 0);
    }
}

// A file of version 5 (trees, no descriptions) opens and is upgraded: its
// disk reads with no description and is found by no word until a new
// reading of its tree gives it one.
TEST(SqliteStore, AFileOfVersionFiveTakesDescriptionsAfterTheUpgrade)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    {
        auto opened =
            box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        ASSERT_FALSE(box::upgrade_to(db, 5));
        ASSERT_TRUE(
            db.exec("INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, bytes_free, entry_count, "
                    "station, tree_scope, tree_notes) VALUES ('old', 'tagscr21', '2023-01-01T00:00:00Z', 'OLD DISK', "
                    "'labelled', 0, 0, 'desk', 'whole', '');"));
    }
    auto store = open_file_store(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
    for (const char* word : {"doom", "", "ü"}) {
        EXPECT_TRUE(std::get<std::vector<box::TextMatch>>(store->find_text(word)).empty()) << word;
    }
    auto disk = every_disk(*store).at(0).record;
    EXPECT_EQ(disk.description, "");
    disk.description = "DOOM für alle\n";
    ASSERT_FALSE(store->set_tree(1, disk));
    for (const char* word : {"doom", "FÜR"}) {
        const auto found = std::get<std::vector<box::TextMatch>>(store->find_text(word));
        ASSERT_EQ(found.size(), 1u) << word;
        EXPECT_EQ(found[0].line, "DOOM für alle");
    }
}

// The names a find gives, one "disk: name" each: a root entry's name, a
// tree entry's path, a member's archive and path.
std::vector<std::string> names_found(box::BoxStore& store, const std::string& pattern)
{
    const auto patterns = std::vector{*box::key_pattern(pattern)};
    std::vector<std::string> names;
    const auto problem = store.find_each(patterns, [&](const box::StoredDisk& disk, int, const box::FoundMatch& match) {
        const std::string number = std::to_string(disk.number) + ": ";
        if (const auto* entry = std::get_if<box::DiskEntry>(&match)) {
            names.push_back(number + entry->name + "." + entry->ext);
        } else if (const auto* file = std::get_if<box::TreeFile>(&match)) {
            names.push_back(number + file->path);
        } else {
            const auto& member = std::get<box::ArchiveMember>(match);
            names.push_back(number + member.archive_path + " > " + member.path);
        }
    });
    EXPECT_FALSE(problem) << problem->message;
    return names;
}

TEST(SqliteStore, AFindToldToStopReadsNoFurther)
{
    test_kit::TempFolder folder;
    auto store = box_fixtures::open_file_store((folder / "box.db").string());
    ASSERT_TRUE(store);
    box_fixtures::add_disks_to_stop_in(*store);
    box_fixtures::expect_find_stops_where_told(*store);
}

// A file as the catalogue of version 5 wrote it: its keys upper-cased the
// ASCII letters alone ("äRGER   TXT"), and the members of its archives had
// no keys. Upgraded, its names that hold a small letter of code page 437
// are found by either case, and its members by their names (one of bytes
// that are no UTF-8, in their stored form, read as code page 437).
TEST(SqliteStore, AFileOfVersionFiveUpgradedFindsFoldedNamesAndArchiveMembers)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    {
        auto opened =
            box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        ASSERT_FALSE(box::upgrade_to(db, 5));
        ASSERT_TRUE(db.exec(
            "INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, bytes_free, entry_count, "
            "tree_scope) VALUES ('old', 'tagscr21', '2023-01-01T00:00:00Z', 'OLD', 'labelled', 0, 1, NULL), "
            "('tree', 'tagscr21', '2024-01-01T00:00:00Z', 'TREE', 'labelled', 0, 1, 'whole');"
            "INSERT INTO entries VALUES (1, 1, '\xC3\xA4rger', 'txt', 100, 0, 0, 32);"
            "INSERT INTO entry_keys (key, disk, position) VALUES ('\xC3\xA4RGER   TXT', 1, 1);"
            "INSERT INTO tree_entries VALUES (2, 1, 'PACK.ZIP', 9, 0, 0, 32, NULL),"
            " (2, 2, 'GAMES\\\xC3\xA4rger.doc', 9, 0, 0, 32, NULL);"
            "INSERT INTO tree_keys (key, disk, position) VALUES ('PACK    ZIP', 2, 1), ('\xC3\xA4RGER   DOC', 2, 2);"
            "INSERT INTO archive_members VALUES (2, 1, 'PACK.ZIP', 'docs/\xC3\xA4rger.txt', 5, 0, 0, 0, 0),"
            " (2, 2, 'PACK.ZIP', '\\x8ERGER.BAK', 5, 0, 0, 0, 0), (2, 3, 'PACK.ZIP', 'other.txt', 5, 0, 0, 0, 0);"));
    }
    auto store = open_file_store(path);
    ASSERT_TRUE(store) << open_problem(path);
    EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
    const std::vector<std::string> every{"1: \xC3\xA4rger.txt", "2: GAMES\\\xC3\xA4rger.doc",
                                         "2: PACK.ZIP > docs/\xC3\xA4rger.txt", "2: PACK.ZIP > \x8ERGER.BAK"};
    for (const char* pattern : {"\xC3\x84*", "\xC3\xA4*", "rger"}) {
        EXPECT_EQ(names_found(*store, pattern), every) << pattern;
    }
    EXPECT_EQ(names_found(*store, "*.bak"), std::vector<std::string>{"2: PACK.ZIP > \x8ERGER.BAK"});
    EXPECT_EQ(names_found(*store, "OTHER.TXT"), std::vector<std::string>{"2: PACK.ZIP > other.txt"});
}

// A file of an older schema opened only to be read: brought up to date
// where it may be written; where it may not (a folder and file of another
// user's: as root, the open runs as the user nobody), refused saying why,
// and left at its version.
TEST(SqliteStore, AnOlderFileOnlyToBeReadIsBroughtUpWhereItMayBeWrittenAndElseRefusedSayingWhy)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "old.db").string();
    const auto make_old_file = [&] {
        auto opened =
            box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        ASSERT_FALSE(box::upgrade_to(db, 3));
    };
    const auto read_only_open = [&] {
        auto opened = box::SqliteStore::open(box::linked_sqlite(), path, box::SqliteStore::Creation::refused,
                                             box::SqliteStore::Access::read_only);
        const auto* error = std::get_if<box::StoreError>(&opened);
        return error == nullptr ? std::string("(opened)") : error->message;
    };
    const auto version = [&] {
        auto opened = box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_only);
        return box::pragma_number(*std::get<std::unique_ptr<box::SqliteDatabase>>(opened), "user_version");
    };
    make_old_file();
    EXPECT_EQ(read_only_open(), "(opened)");
    EXPECT_EQ(version(), box::current_schema_version());

    std::filesystem::remove(path);
    make_old_file();
    test_kit::PlainUser::let_through(folder.path());
    test_kit::ModeChange file_mode(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    test_kit::ModeChange folder_mode(folder.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(said[0]);
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        const std::string problem = read_only_open();
        const bool told = ::write(said[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(said[1]);
    std::string problem;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) {
        problem.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problem, path +
                           ": the catalogue is read-only (Permission denied), and its schema 3 must first be "
                           "brought up to " +
                           std::to_string(box::current_schema_version()));
    EXPECT_EQ(version(), 3);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST(SqliteStore, TwoWritersAtOnceLoseNothing)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    // Makes the file before the threads start, and closes it at once, so the two compete over
    // adding disks and not over creating the tables.
    ASSERT_TRUE(open_file_store(path));
    constexpr int per_writer = 200;
    auto write = [&](const std::string& station) {
        // Each thread opens a store of its own; none is shared between them.
        auto store = open_file_store(path);
        for (int i = 0; i < per_writer; ++i) {
            // The station's prefix keeps the keys apart, one-0 and two-0, or the second writer's
            // disks would be taken for repeats.
            const auto disk = disk_of(station + std::to_string(i), station, {"A.COM", "B.EXE", "C.BAT"});
            EXPECT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk)));
        }
    };
    std::thread first(write, "one-");
    std::thread second(write, "two-");
    first.join();
    second.join();
    auto store = open_file_store(path);
    EXPECT_EQ(count_of(*store, "SELECT count(*) FROM disks"), 2 * per_writer);
    // 400 rows with 400 different numbers: no number was given to both writers.
    EXPECT_EQ(count_of(*store, "SELECT count(DISTINCT number) FROM disks"), 2 * per_writer);
    EXPECT_EQ(count_of(*store, "SELECT count(*) FROM entries"), 3 * 2 * per_writer);
}

// Processes that open one file that does not exist yet at the same moment,
// as `tagbox FILE add` started together does: each finds it new or whole,
// none is refused or given up as busy, and each keeps its disk once.
TEST(SqliteStore, ProcessesMakingOneNewFileAtOnceEachKeepTheirDiskOnce)
{
    struct Rounds {
        int processes;
        int times;
    };
    for (const auto& rounds : {Rounds{2, 30}, Rounds{3, 30}, Rounds{8, 10}}) {
        for (int time = 0; time < rounds.times; ++time) {
            SCOPED_TRACE(std::to_string(rounds.processes) + " processes, round " + std::to_string(time));
            test_kit::TempFolder folder;
            const auto path = (folder / "new.db").string();
            int start[2];
            int said[2];
            ASSERT_EQ(::pipe(start), 0);
            ASSERT_EQ(::pipe(said), 0);
            std::vector<pid_t> children;
            for (int process = 0; process < rounds.processes; ++process) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ::close(start[1]);
                    ::close(said[0]);
                    char go = 0;
                    [[maybe_unused]] const ssize_t ended = ::read(start[0], &go, 1);  // all start together
                    std::string problem = open_problem(path);
                    if (problem == "(opened)") {
                        auto kept = open_file_store(path)->add(disk_of("p" + std::to_string(process), "D", {"A.COM"}));
                        const auto* error = std::get_if<box::StoreError>(&kept);
                        problem = error != nullptr ? error->message : "";
                    }
                    problem = problem.empty() ? problem : problem + "\n";
                    const bool told =
                        ::write(said[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size());
                    ::_exit(problem.empty() && told ? 0 : 1);
                }
                children.push_back(child);
            }
            ::close(start[0]);
            ::close(start[1]);
            ::close(said[1]);
            std::string problems;
            char buffer[512];
            for (ssize_t n = 0; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) {
                problems.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(said[0]);
            for (const pid_t child : children) {
                int status = 0;
                ::waitpid(child, &status, 0);
                EXPECT_TRUE(WIFEXITED(status));
            }
            EXPECT_EQ(problems, "");
            auto store = open_file_store(path);
            ASSERT_TRUE(store);
            std::multiset<std::string> keys;
            for (const auto& disk : every_disk(*store)) {
                keys.insert(disk.record.record_key);
            }
            std::multiset<std::string> expected;
            for (int process = 0; process < rounds.processes; ++process) {
                expected.insert("p" + std::to_string(process));
            }
            EXPECT_EQ(keys, expected);
            EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
        }
    }
}

TEST(SqliteStore, AWriterKilledInTheMiddleLeavesAWholeFileWithNoHalfKeptDisk)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    ASSERT_TRUE(open_file_store(path));
    // Different delays let the kill fall at different points of the work. All rounds use one file,
    // so a later child starts on what a killed one left.
    for (const int delay_ms : {5, 30, 80}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves its endless loop, so it runs neither the rest of the test nor the
        // destructor that belongs to the parent's folder.
        if (child == 0) {
            auto store = open_file_store(path);
            // A hundred entries a disk make each add long enough for the kill to be likely to land
            // inside one.
            std::vector<std::string> files(100, "FILE.DAT");
            for (int i = 0;; ++i) {
                static_cast<void>(store->add(disk_of(std::to_string(delay_ms) + "-" + std::to_string(i), "K", files)));
            }
        }
        ::usleep(static_cast<useconds_t>(delay_ms * 1000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Shows that the child was still writing when the signal came and had not ended by itself.
        EXPECT_TRUE(WIFSIGNALED(status));
    }
    auto store = open_file_store(path);
    ASSERT_TRUE(store);
    box::Statement check(store->database(), "PRAGMA integrity_check");
    ASSERT_TRUE(check.next_row());
    EXPECT_EQ(check.text(0), "ok");
    // Without at least one disk the two checks below would pass on an empty table.
    EXPECT_GT(count_of(*store, "SELECT count(*) FROM disks"), 0);
    // Each disk row carries the count of its entries, so a disk kept with only some of them shows
    // up as a mismatch. The query after it looks for disks whose label row is missing.
    EXPECT_EQ(count_of(*store,
                       "SELECT count(*) FROM disks AS d WHERE d.entry_count <> "
                       "(SELECT count(*) FROM entries AS e WHERE e.disk = d.number)"),
              0);
    EXPECT_EQ(count_of(*store,
                       "SELECT count(*) FROM disks AS d LEFT JOIN labels AS l ON l.disk = d.number "
                       "WHERE l.disk IS NULL"),
              0);
}

// A value is bound by its parameter's name: a name the statement does not
// have binds nothing and says so, naming the statement, and the statement
// is not run with that value left out.
TEST(SqliteStore, RefusesToBindByANameTheStatementDoesNotHave)
{
    test_kit::TempFolder folder;
    auto store = box_fixtures::open_file_store((folder / "box.db").string());
    ASSERT_TRUE(store);
    ASSERT_EQ(std::get<std::int64_t>(store->add(disk_of("k1", "ONE", {"A.COM"}))), 1);
    box::Statement mark(store->database(), "UPDATE disks SET disk_name = :disk_name WHERE number = :number",
                        "rename a disk");
    EXPECT_TRUE(mark.bind(":number", box::ColumnValue{std::int64_t{1}}));
    EXPECT_FALSE(mark.bind(":name", box::ColumnValue{std::string("TWO")}));
    const auto said = mark.error();
    EXPECT_EQ(said.message, (folder / "box.db").string() + ": rename a disk: no such bind parameter :name");
    EXPECT_EQ(said.host_error, EINVAL);
    const auto called = std::get<std::vector<box::StoredDisk>>(store->disks_called("1"));
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0].record.disk_name, "ONE");
}

}  // namespace
