// The server store where it differs from the file: a wrong password and a
// server that is not there are told apart (refused, away), and a password
// is never shown; a database of a newer program, another program's table
// `disks` or an empty one not to be made are refused; an older schema is
// upgraded; a connection the server ends is given up at once; a server
// stopped in the middle of a run leaves the records waiting in the pending
// file, which sends them once when it is back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "box/schema.hpp"
#include "box/station_recorder.hpp"
#include "box/store_kinds.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/find_while_checks.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box_fixtures::disk_of;
using box_fixtures::open_server_store;
using box_fixtures::server_fault;

class ServerStore : public box_fixtures::OwnServerDatabase {
protected:
    void SetUp() override { open_database("server"); }

    std::size_t disk_count(box::BoxStore& store)
    {
        std::size_t count = 0;
        EXPECT_FALSE(store.each_disk(false, [&](const box::StoredDisk&) { ++count; }));
        return count;
    }
};

TEST_F(ServerStore, TellsAWrongPasswordFromAServerThatIsNotThereAndNeverShowsThePassword)
{
    ASSERT_TRUE(server_->run_sql(database_, "CREATE ROLE station LOGIN PASSWORD 'right-one'"));
    const auto wrong = server_fault(server_->connection(database_, "station", "wrong-one"));
    EXPECT_FALSE(wrong.away);
    EXPECT_NE(wrong.message.find("password authentication failed for user \"station\""), std::string::npos)
        << wrong.message;
    EXPECT_EQ(wrong.message.find("wrong-one"), std::string::npos);

    const auto away = server_fault("host=" + server_->socket_folder().string() + "-gone dbname=box");
    EXPECT_TRUE(away.away) << away.message;

    EXPECT_TRUE(open_server_store(server_->connection(database_, "station", "right-one")) == nullptr)
        << "a role that may not make tables in the database";
}

TEST_F(ServerStore, RefusesANewerSchemaAnotherProgramsTableAndAnEmptyDatabaseNotToBeMade)
{
    const auto empty = server_fault(conninfo_, box::PgStore::Creation::refused);
    EXPECT_FALSE(empty.away);
    EXPECT_NE(empty.message.find("no box catalogue in this database yet"), std::string::npos) << empty.message;

    ASSERT_TRUE(open_server_store(conninfo_));
    ASSERT_TRUE(server_->run_sql(database_, "UPDATE box_schema SET version = 99"));
    EXPECT_EQ(server_fault(conninfo_).message,
              "the catalogue: made by a newer program (schema 99; this one reads up to " +
                  std::to_string(box::current_schema_version()) + ")");

    const std::string other = server_->new_database("other");
    const std::string other_name =
        other.substr(other.find("dbname=") + 7, other.find(" user") - other.find("dbname=") - 7);
    ASSERT_TRUE(server_->run_sql(other_name, "CREATE TABLE disks (id integer)"));
    EXPECT_EQ(server_fault(other).message, "the catalogue: not a box catalogue (a table disks of another program)");
    EXPECT_EQ(server_->query(other_name, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "1");
}

TEST_F(ServerStore, StationsStartingOnAnEmptyDatabaseAtOnceMakeItsTablesOnce)
{
    std::vector<pid_t> children;
    for (int station = 0; station < 6; ++station) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(open_server_store(conninfo_) ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(server_->query(database_, "SELECT string_agg(version::text, ',') FROM box_schema"),
              std::to_string(box::current_schema_version()));
}

TEST_F(ServerStore, UpgradesAnOlderSchemaInOneGo)
{
    {
        auto store = open_server_store(conninfo_);
        ASSERT_TRUE(store);
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(disk_of("old", "OLD", {"WS.COM"}))));
    }
    // As the second version left it: no station, no trees, no index of copies.
    ASSERT_TRUE(server_->run_sql(database_,
                                 "DROP INDEX disks_by_source_sha256; ALTER TABLE disks DROP COLUMN station; ALTER "
                                 "TABLE disks DROP COLUMN tree_scope;"
                                 "ALTER TABLE disks DROP COLUMN tree_notes; DROP TABLE tree_entries;"
                                 "DROP TABLE archive_members; ALTER TABLE disks DROP COLUMN description;"
                                 "DROP TABLE disk_tags; DROP TABLE disk_changes; ALTER TABLE disks DROP COLUMN box;"
                                 "ALTER TABLE disks DROP COLUMN slot; ALTER TABLE disks DROP COLUMN note;"
                                 "ALTER TABLE disks DROP COLUMN printed_name; UPDATE box_schema SET version = 2"));
    auto store = open_server_store(conninfo_);
    ASSERT_TRUE(store);
    EXPECT_EQ(server_->query(database_, "SELECT version FROM box_schema"),
              std::to_string(box::current_schema_version()));
    const auto old = std::get<std::vector<box::StoredDisk>>(store->disks_called("OLD"));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].record.station, "");
    EXPECT_EQ(old[0].record.entries.at(0).name, "WS");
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

// Disks with names that hold a small letter of code page 437, in the root
// of an older disk, in a tree and in an archive on it.
void add_folded_names(box::BoxStore& store)
{
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(store.add(disk_of("old", "OLD", {"\xC3\xA4rger.txt"}))));
    auto tree = disk_of("tree", "TREE", {"PACK.ZIP"});
    tree.tree_scope = box::TreeScope::whole;
    tree.tree = {{"PACK.ZIP", 9, 0, 0, 0x20, ""}, {"GAMES\\\xC3\xA4rger.doc", 9, 0, 0, 0x20, ""}};
    tree.members = {{"PACK.ZIP", "docs/\xC3\xA4rger.txt", 5, 0, 0, false, false},
                    {"PACK.ZIP", "\x8ERGER.BAK", 5, 0, 0, false, false},
                    {"PACK.ZIP", "other.txt", 5, 0, 0, false, false}};
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(store.add(tree)));
}

void expect_folded_names_found(box::BoxStore& store)
{
    const std::vector<std::string> every{"1: \xC3\xA4rger.txt", "2: GAMES\\\xC3\xA4rger.doc",
                                         "2: PACK.ZIP > docs/\xC3\xA4rger.txt", "2: PACK.ZIP > \x8ERGER.BAK"};
    for (const char* pattern : {"\xC3\x84*", "\xC3\xA4*", "rger"}) {
        EXPECT_EQ(names_found(store, pattern), every) << pattern;
    }
    EXPECT_EQ(names_found(store, "*.bak"), std::vector<std::string>{"2: PACK.ZIP > \x8ERGER.BAK"});
    EXPECT_EQ(names_found(store, "OTHER.TXT"), std::vector<std::string>{"2: PACK.ZIP > other.txt"});
}

// A database as the catalogue of version 5 left it: its keys upper-cased
// the ASCII letters alone ("äRGER   TXT"), its archive members had no key
// columns, and there were no trigram indexes. Upgraded, its names that
// hold a small letter of code page 437 are found by either case, its
// members by their names, and a plain word through the trigram indexes
// where the server has pg_trgm.
TEST_F(ServerStore, AFindToldToStopReadsNoFurther)
{
    auto store = open_server_store(conninfo_);
    ASSERT_TRUE(store);
    box_fixtures::add_disks_to_stop_in(*store);
    box_fixtures::expect_find_stops_where_told(*store);
}

TEST_F(ServerStore, AVersionFiveCatalogueUpgradedFindsFoldedNamesAndArchiveMembers)
{
    {
        auto store = open_server_store(conninfo_);
        ASSERT_TRUE(store);
        add_folded_names(*store);
    }
    ASSERT_TRUE(server_->run_sql(
        database_,
        "DROP INDEX IF EXISTS entries_by_trigrams, tree_entries_by_trigrams, archive_members_by_trigrams;"
        "ALTER TABLE archive_members DROP COLUMN search_key, DROP COLUMN reversed_key;"
        "UPDATE entries SET search_key = '\xC3\xA4RGER   TXT', reversed_key = 'TXT   REGR\xC3\xA4';"
        "UPDATE tree_entries SET search_key = '\xC3\xA4RGER   DOC', reversed_key = 'COD   REGR\xC3\xA4' "
        "WHERE position = 2; ALTER TABLE disks DROP COLUMN description, DROP COLUMN box, DROP COLUMN slot,"
        " DROP COLUMN note, DROP COLUMN printed_name; DROP TABLE disk_tags, disk_changes;"
        "DROP INDEX disks_by_source_sha256, tree_entries_by_sha256;"
        "UPDATE box_schema SET version = 5"));
    auto store = open_server_store(conninfo_);
    ASSERT_TRUE(store);
    EXPECT_EQ(server_->query(database_, "SELECT version FROM box_schema"),
              std::to_string(box::current_schema_version()));
    expect_folded_names_found(*store);
    const bool has_trigrams =
        server_->query(database_, "SELECT count(*) FROM pg_available_extensions WHERE name = 'pg_trgm'") == "1";
    EXPECT_EQ(store->words_by_trigrams(), has_trigrams);
    EXPECT_EQ(server_->query(database_,
                             "SELECT count(*) FROM pg_indexes WHERE indexname IN ('entries_by_trigrams', "
                             "'tree_entries_by_trigrams', 'archive_members_by_trigrams')"),
              has_trigrams ? "3" : "0");
}

// A user who may make the catalogue's tables but not create an extension
// (no CREATE on the database): the upgrade goes on without the trigram
// indexes, tagbox says once what that costs, and a plain word is still
// found, by reading every key.
TEST_F(ServerStore, AUserWhoMayNotCreatePgTrgmGetsTheCatalogueWithoutTrigramIndexes)
{
    ASSERT_TRUE(server_->run_sql(
        database_, "CREATE ROLE plain_station LOGIN PASSWORD 'pw'; REVOKE CREATE ON DATABASE " + database_ +
                       " FROM PUBLIC; GRANT USAGE, CREATE ON SCHEMA public TO plain_station"));
    const std::string as_station = server_->connection(database_, "plain_station", "pw");
    test_kit::TempFolder folder;
    const auto made = box_fixtures::run_tagbox({as_station, "sync", "--pending", (folder / "pending.db").string()});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find(": no trigram indexes (pg_trgm cannot be had here): plain-word finds read every entry\n"),
              std::string::npos)
        << made.err;
    EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
    EXPECT_EQ(made.err.find("pw"), std::string::npos) << made.err;
    EXPECT_EQ(box_fixtures::run_tagbox({as_station, "list"}).err, "") << "said once, as the upgrade happened";
    auto store = open_server_store(as_station);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->words_by_trigrams());
    EXPECT_EQ(server_->query(database_, "SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"), "0");
    add_folded_names(*store);
    expect_folded_names_found(*store);
}

TEST_F(ServerStore, AConnectionTheServerEndsIsGivenUpAndARecordSentAgainIsKeptOnce)
{
    auto store = open_server_store(conninfo_);
    ASSERT_TRUE(store);
    const auto disk = disk_of("sent-once", "ONCE", {"A.COM"});
    ASSERT_EQ(std::get<std::int64_t>(store->add(disk)), 1);
    // The connection dropped after the commit, before the station heard of it.
    ASSERT_EQ(server_->query(database_,
                             "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                             "application_name = 'tagscr' AND datname = current_database()"),
              "1");
    const auto lost = store->add(disk_of("next", "NEXT", {}));
    ASSERT_TRUE(std::holds_alternative<box::StoreError>(lost));
    EXPECT_TRUE(store->lost()) << std::get<box::StoreError>(lost).message;
    auto again = open_server_store(conninfo_);
    ASSERT_TRUE(again);
    EXPECT_EQ(std::get<std::int64_t>(again->add(disk)), 1);
    EXPECT_EQ(disk_count(*again), 1u);
}

TEST_F(ServerStore, AServerStoppedInTheMiddleOfARunLeavesTheRecordsWaitingUntilSyncSendsThemOnce)
{
    test_kit::TempFolder folder;
    box::PendingRecords pending(box::linked_sqlite(), folder / box::pending_file_name);
    const std::string conninfo = conninfo_;
    const box::ServerOpener reopen = [conninfo]() -> std::variant<std::unique_ptr<box::BoxStore>, box::OpeningFault> {
        auto store = open_server_store(conninfo);
        if (!store) {
            return box::OpeningFault{true, "away"};
        }
        return std::unique_ptr<box::BoxStore>(std::move(store));
    };
    constexpr auto retry_at_once = std::chrono::seconds(0);
    box::StationRecorder recorder(open_server_store(conninfo_), reopen, pending, "desk-7", retry_at_once);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(recorder.record(disk_of("before-" + std::to_string(i), "BEFORE", {"A.COM"})));
    }
    ASSERT_TRUE(server_->stop());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(recorder.record(disk_of("during-" + std::to_string(i), "DURING", {"B.COM"})))
            << "the run goes on as if the record had been kept";
    }
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 3u);
    std::string why_not;
    ASSERT_TRUE(server_->start_again(why_not)) << why_not;

    auto store = open_server_store(conninfo_);
    ASSERT_TRUE(store);
    const auto sent = pending.send_to(*store, std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(sent.sent, 3u);
    EXPECT_EQ(sent.waiting, 0u);
    EXPECT_FALSE(sent.failure);
    EXPECT_EQ(pending.send_to(*store, std::chrono::steady_clock::time_point::max()).sent, 0u);
    EXPECT_EQ(
        server_->query(database_, "SELECT string_agg(record_key || '@' || station, ' ' ORDER BY number) FROM disks"),
        "before-0@desk 'one' before-1@desk 'one' during-0@desk 'one' during-1@desk 'one' during-2@desk 'one'");
}

// A run that lost the server keeps its records waiting; once the server
// answers again within the run, the next record sends the waiting ones
// first, in order, and goes to the server itself, as do those after it:
// every record is kept once, in the order the run made them.
TEST_F(ServerStore, ARunThatGetsItsServerBackSendsTheWaitingRecordsAndGoesOnStraightToIt)
{
    test_kit::TempFolder folder;
    box::PendingRecords pending(box::linked_sqlite(), folder / box::pending_file_name);
    const std::string conninfo = conninfo_;
    int opened = 0;
    const box::ServerOpener reopen = [&]() -> std::variant<std::unique_ptr<box::BoxStore>, box::OpeningFault> {
        ++opened;
        auto store = open_server_store(conninfo);
        if (!store) {
            return box::OpeningFault{true, "away"};
        }
        return std::unique_ptr<box::BoxStore>(std::move(store));
    };
    // As a label run waits for a server that does not answer: longer than
    // this test lasts.
    constexpr auto retry_after = std::chrono::hours(1);
    box::StationRecorder recorder(open_server_store(conninfo_), reopen, pending, "desk-8", retry_after);
    const auto record = [&](const std::string& key) {
        EXPECT_FALSE(recorder.record(disk_of(key, key, {"A.COM"}))) << key;
    };
    record("r1");
    ASSERT_TRUE(server_->stop());
    record("r2");
    record("r3");
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 2u);
    std::string why_not;
    ASSERT_TRUE(server_->start_again(why_not)) << why_not;
    record("r4");
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 0u) << "sent as the server came back";
    const int opened_by_then = opened;
    record("r5");
    record("r6");
    EXPECT_EQ(opened, opened_by_then) << "the next records go on the same connection";
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 0u);
    // Stopped and started again between two records: the connection found
    // lost is opened again for the record at hand.
    ASSERT_TRUE(server_->stop());
    ASSERT_TRUE(server_->start_again(why_not)) << why_not;
    record("r7");
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 0u);
    EXPECT_EQ(server_->query(database_, "SELECT string_agg(record_key, ' ' ORDER BY number) FROM disks"),
              "r1 r2 r3 r4 r5 r6 r7");
}

TEST(CatalogueKinds, AServerByItsFormAndItsPasswordNeverShown)
{
    struct Case {
        std::string where;
        box::StoreKind kind;
        std::string shown;
    };
    using K = box::StoreKind;
    const std::vector<Case> cases{
        {"box.db", K::file, "box.db"},
        {"host=x.db", K::server, "host=x.db"},
        {"postgresql://desk1/box", K::server, "postgresql://desk1/box"},
        {"postgres://ann:s3cret@desk1:5433/box", K::server, "postgres://ann:***@desk1:5433/box"},
        {"postgresql://desk1/box?user=ann&password=s3cret&sslmode=require", K::server,
         "postgresql://desk1/box?user=ann&password=***&sslmode=require"},
        {"host=desk1 dbname=box password = 's3 cr\\'et' user=ann", K::server,
         "host=desk1 dbname=box password = *** user=ann"},
        {"dbname = box password=s3cret", K::server, "dbname = box password=***"},
        {"hosts/box.db", K::file, "hosts/box.db"},
        {"postgresql.db", K::file, "postgresql.db"},
        {"user=ann.db", K::server, "user=ann.db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box::store_kind(c.where), c.kind) << c.where;
        EXPECT_EQ(box::shown_where(c.where), c.shown) << c.where;
    }
}

TEST(LikePattern, TheFindPatternsGlobAsALikeOfEitherKey)
{
    struct Case {
        std::string pattern;
        std::string like;
        std::string reversed;
    };
    const std::vector<Case> cases{
        {"GAME?.*", "GAME_   ___", "___   _EMAG"},
        {"*.EXE", "________EXE", "EXE________"},
        {"%_\\.*", "\\%\\_\\\\     ___", "___     \\\\\\_\\%"},
        {"[*].?", "[________  ", "  ________["},
    };
    for (const auto& c : cases) {
        const auto pattern = box::key_pattern(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(box::like_pattern(pattern->text, false), c.like) << c.pattern;
        EXPECT_EQ(box::like_pattern(pattern->text, true), c.reversed) << c.pattern;
    }
}

}  // namespace
