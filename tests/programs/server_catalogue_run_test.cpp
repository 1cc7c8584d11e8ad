// The built label program with its catalogue on the test's own PostgreSQL
// server, in a real terminal: a record the server refuses is set aside in
// the station's pending file, the next record goes to the server, and the
// program says so after its exit screen; a server stopped in the middle of
// a run and started again gets the records that waited for it, and the
// next ones, each once and in order, before the run ends.
#include <gtest/gtest.h>

#include "box/sqlite_linked.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

// The refusal is provoked by a table constraint on one disk name, so the connection stays good and
// only that record fails. The test then looks in both places: the server must hold just the
// accepted record and the pending file just the refused one.
TEST(ServerCatalogueRun, ARecordTheServerRefusesIsSetAsideAndTheRunGoesOnToTheServer)
{
    if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
        GTEST_SKIP() << "tmux or mtools is not installed";
    }
    std::string why_not;
    auto* server = test_kit::PostgresServer::shared(why_not);
    if (server == nullptr) {
        GTEST_SKIP() << why_not;
    }
    const std::string conninfo = server->new_database("run");
    // Cuts the database name out of the connection string: 7 is the length of "dbname=", and the
    // name runs to the next blank. From "host=h dbname=d1 user=u" this leaves "d1"; when the name
    // comes last, find gives npos and the whole rest is kept.
    std::string database = conninfo.substr(conninfo.find("dbname=") + 7);
    database = database.substr(0, database.find(' '));
    // The store is opened before the ALTER TABLE below, which needs the disks table to exist in
    // the new database.
    ASSERT_TRUE(box_fixtures::open_server_store(conninfo));
    ASSERT_TRUE(
        server->run_sql(database, "ALTER TABLE disks ADD CONSTRAINT no_refused CHECK (disk_name <> 'REFUSED')"));

    test_kit::TempFolder folder;
    ASSERT_TRUE(test_kit::make_floppy(folder / "disk1.img", "720", "VOL1", {{"A.TXT", "a"}}));
    const std::string program = test_kit::built_program("tagscr21").string();
    // The connection string has to be quoted for the shell, because the blanks between its
    // settings would otherwise split it into several arguments.
    test_kit::ProgramTerminal t(
        program + " --drive-a disk1.img --printer labels.prn --catalog " + test_kit::shell_quoted(conninfo),
        folder.path());
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("REFUSED")) << "no error screen for a record set aside";
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("KEPT"));
    ASSERT_TRUE(t.leave());
    EXPECT_TRUE(t.wait_for("1 of them the server refused, set aside: 'tagbox DISKS.PND list' shows why")) << t.screen();

    // The aggregate runs over every row, so the one name shows both that KEPT arrived and that
    // REFUSED did not.
    EXPECT_EQ(server->query(database, "SELECT string_agg(disk_name, ' ') FROM disks"), "KEPT");
    auto pending = box_fixtures::open_file_store((folder / "DISKS.PND").string());
    ASSERT_TRUE(pending);
    std::vector<std::string> waiting;
    // The callback gathers the names in the pending file; a true result from each_disk would mean
    // that reading it failed.
    ASSERT_FALSE(
        pending->each_disk(false, [&](const box::StoredDisk& disk) { waiting.push_back(disk.record.disk_name); }));
    EXPECT_EQ(waiting, std::vector<std::string>{"REFUSED"});
}

// Two labels are made while the server is down and two after it is back, all in one run of the
// program. The final order therefore shows that the waiting records went ahead of the newer ones.
TEST(ServerCatalogueRun, AServerStoppedAndStartedAgainWithinTheRunGetsEveryRecordOnceInOrder)
{
    if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
        GTEST_SKIP() << "tmux or mtools is not installed";
    }
    std::string why_not;
    auto* server = test_kit::PostgresServer::shared(why_not);
    if (server == nullptr) {
        GTEST_SKIP() << why_not;
    }
    const std::string conninfo = server->new_database("back");
    std::string database = conninfo.substr(conninfo.find("dbname=") + 7);
    database = database.substr(0, database.find(' '));
    ASSERT_TRUE(box_fixtures::open_server_store(conninfo));

    test_kit::TempFolder folder;
    ASSERT_TRUE(test_kit::make_floppy(folder / "disk1.img", "720", "VOL1", {{"A.TXT", "a"}}));
    const std::string program = test_kit::built_program("tagscr21").string();
    test_kit::ProgramTerminal t(
        program + " --drive-a disk1.img --printer labels.prn --catalog " + test_kit::shell_quoted(conninfo),
        folder.path());
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    // An ASSERT leaves only the lambda when it fails, so the name is added to the message to tell
    // which of the five labels it was.
    const auto label = [&](const std::string& name) {
        ASSERT_TRUE(t.start_label()) << name;
        ASSERT_TRUE(t.name_disk(name)) << name;
    };
    label("ONE");
    ASSERT_TRUE(server->stop());
    // With the server down, labelling must still go through all its screens; name_disk would fail
    // here if the program stopped on the lost connection.
    label("TWO");
    label("THREE");
    ASSERT_TRUE(server->start_again(why_not)) << why_not;
    label("FOUR");
    label("FIVE");
    // Asked before the program is told to leave, so records sent only at exit would not count.
    // Five names in the order of number also rule out a row stored twice.
    EXPECT_EQ(server->query(database, "SELECT string_agg(disk_name, ' ' ORDER BY number) FROM disks"),
              "ONE TWO THREE FOUR FIVE")
        << "within the run";
    ASSERT_TRUE(t.leave());
    auto pending = box_fixtures::open_file_store((folder / "DISKS.PND").string());
    ASSERT_TRUE(pending);
    std::size_t waiting = 0;
    ASSERT_FALSE(pending->each_disk(false, [&](const box::StoredDisk&) { ++waiting; }));
    EXPECT_EQ(waiting, 0u);
    // Five different keys show that the records sent late did not come in under a key already
    // used.
    EXPECT_EQ(server->query(database, "SELECT count(DISTINCT record_key) FROM disks"), "5");
}

}  // namespace
