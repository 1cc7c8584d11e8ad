// The station's pending file against a real server: host bytes that are not
// UTF-8 go to both stores in their escaped form and come back as they were;
// a record the server refuses, or that a damaged file cannot give whole, is
// set aside with its reason while the others are sent; a record leaves the
// file with its search keys; syncs at once each count what they sent and
// send nothing twice; a silent server costs the connection's bound however
// PGCONNECT_TIMEOUT or the words set libpq's.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "box/pending_records.hpp"
#include "box/sqlite_linked.hpp"
#include "box/station_recorder.hpp"
#include "programs/box/tagbox_run.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box_fixtures::disk_of;
using box_fixtures::open_server_store;

// The far end of the steady clock, so a sending cannot run out of time and the counts checked do
// not depend on how fast the server answers.
constexpr auto no_deadline = std::chrono::steady_clock::time_point::max();

using box_fixtures::Ran;
using box_fixtures::run_tagbox;

// A failed reading is noted without ending the test, and the disks read so far are returned.
// Callers therefore check the size before they index.
std::vector<box::StoredDisk> all_disks(box::BoxStore& store)
{
    std::vector<box::StoredDisk> disks;
    EXPECT_FALSE(store.each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
    return disks;
}

class PendingToServer : public box_fixtures::OwnServerDatabase {
protected:
    void SetUp() override { open_database("pending"); }

    // Only the path: the tests open the file on it several times in turn, through PendingRecords,
    // as a catalogue of its own, and from child processes.
    [[nodiscard]] std::string pending_path() const { return (folder_ / box::pending_file_name).string(); }

    test_kit::TempFolder folder_;
};

// Each field that holds the host's bytes, with bytes no UTF-8 reader takes,
// and a backslash that reads as an escape.
struct HostBytes {
    // Put into the SQL text as it stands, so it must be the column that holds the field next to
    // it.
    const char* column;
    // A pointer to the member, so that one loop can set and compare whichever field a case is
    // about.
    std::string box::DiskRecord::*field;
    std::string bytes;
    std::string stored;
};

// The byte FF becomes the four characters \xFF. C3 would begin a two-byte sequence, but the
// bracket after it cannot continue one, so C3 alone is escaped. In the last case only the
// backslash before x41 becomes \x5C; the one before GAMES reads as no escape and stays.
const std::vector<HostBytes> host_bytes_cases{
    {"source_path", &box::DiskRecord::source_path, "box/a_bad\xff.img", "box/a_bad\\xFF.img"},
    {"station", &box::DiskRecord::station, "desk\xfe\xff", "desk\\xFE\\xFF"},
    {"error_detail", &box::DiskRecord::error_detail, "read fault in \xc3(", "read fault in \\xC3("},
    {"source_path", &box::DiskRecord::source_path, "C:\\x41\\GAMES", "C:\\x5Cx41\\GAMES"},
};

// The same case and key give an equal record each time, so the test can build it again and compare
// it whole with what the server returns.
box::DiskRecord with_host_bytes(const HostBytes& c, const std::string& key)
{
    auto disk = disk_of(key, "BYTES", {"A.COM"});
    disk.outcome = box::Outcome::error;
    disk.error_number = 21;
    disk.*c.field = c.bytes;
    return disk;
}

TEST_F(PendingToServer, HostBytesThatAreNotUtf8GoToEitherStoreEscapedAndComeBackAsTheyWere)
{
    auto file = box_fixtures::open_file_store((folder_ / "box.db").string());
    ASSERT_TRUE(file);
    box::PendingRecords pending(box::linked_sqlite(), pending_path());
    for (std::size_t i = 0; i < host_bytes_cases.size(); ++i) {
        const auto& c = host_bytes_cases[i];
        const auto disk = with_host_bytes(c, "bytes-" + std::to_string(i));
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(file->add(disk)));
        // Plain SQL shows the column in its stored form, which reading through the store would
        // hide by turning the escapes back into bytes. The catalogue is new, so case i has the
        // number i + 1.
        box::Statement column(file->database(), std::string("SELECT ") + c.column + " FROM disks WHERE number = ?1");
        ASSERT_TRUE(column.bind(1, static_cast<std::int64_t>(i + 1)) && column.next_row());
        EXPECT_EQ(column.text(0), c.stored) << c.column;
        // The same record also waits in the pending file, so one loop prepares both the check of
        // the file store and the sending to the server below.
        ASSERT_FALSE(pending.keep(disk));
    }
    EXPECT_EQ(all_disks(*file).size(), host_bytes_cases.size());
    for (std::size_t i = 0; i < host_bytes_cases.size(); ++i) {
        EXPECT_EQ(all_disks(*file).at(i).record.*host_bytes_cases[i].field, host_bytes_cases[i].bytes);
    }

    auto server = open_server_store(conninfo_);
    ASSERT_TRUE(server);
    const auto report = pending.send_to(*server, no_deadline);
    EXPECT_FALSE(report.failure) << report.failure->message;
    EXPECT_EQ(report.sent, host_bytes_cases.size());
    const auto kept = all_disks(*server);
    ASSERT_EQ(kept.size(), host_bytes_cases.size());
    for (std::size_t i = 0; i < host_bytes_cases.size(); ++i) {
        const auto& c = host_bytes_cases[i];
        // Both sides of the round trip: the record read through the store equals the one first
        // built, while the query after it finds the escaped text in the column itself.
        EXPECT_EQ(kept[i].record, with_host_bytes(c, "bytes-" + std::to_string(i))) << c.column;
        EXPECT_EQ(server_->query(database_, std::string("SELECT ") + c.column +
                                                " FROM disks WHERE record_key = 'bytes-" + std::to_string(i) + "'"),
                  c.stored);
    }
}

// A pending file an older program wrote holds the host's bytes as they
// were; they go to the server now, and the records after them too.
TEST_F(PendingToServer, RawHostBytesThatAnOlderProgramLeftWaitingGoToTheServer)
{
    {
        // The block closes the pending file before it is opened as a catalogue and changed by
        // hand.
        box::PendingRecords pending(box::linked_sqlite(), pending_path());
        ASSERT_FALSE(pending.keep(disk_of("raw", "RAW", {"A.COM"})));
        ASSERT_FALSE(pending.keep(disk_of("after", "AFTER", {"B.COM"})));
    }
    {
        auto file = box_fixtures::open_file_store(pending_path());
        ASSERT_TRUE(file);
        // A hexadecimal blob cast to TEXT goes in byte for byte, past the escaping that keep would
        // have done. That gives the row the raw FF bytes such an older file holds.
        ASSERT_TRUE(
            file->database().exec("UPDATE disks SET source_path = CAST(X'615F626164FF2E696D67' AS TEXT), "
                                  "station = CAST(X'6465736BFF' AS TEXT) WHERE record_key = 'raw'"));
    }
    auto server = open_server_store(conninfo_);
    ASSERT_TRUE(server);
    box::PendingRecords pending(box::linked_sqlite(), pending_path());
    const auto report = pending.send_to(*server, no_deadline);
    EXPECT_FALSE(report.failure) << report.failure->message;
    EXPECT_EQ(report.sent, 2u);
    const auto kept = all_disks(*server);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].record.source_path, "a_bad\xff.img");
    EXPECT_EQ(kept[0].record.station, "desk\xff");
}

TEST_F(PendingToServer, ARecordTheServerRefusesIsSetAsideWithItsReasonAndTheOthersGoOn)
{
    // Opened only for its effect: the table disks has to exist before ALTER TABLE can add a
    // constraint to it.
    ASSERT_TRUE(open_server_store(conninfo_));
    ASSERT_TRUE(
        server_->run_sql(database_, "ALTER TABLE disks ADD CONSTRAINT no_refused CHECK (disk_name <> 'REFUSED')"));
    {
        box::PendingRecords pending(box::linked_sqlite(), pending_path());
        for (const auto* name : {"FIRST", "REFUSED", "THIRD"}) {
            ASSERT_FALSE(pending.keep(disk_of(std::string("key-") + name, name, {"A.COM"})));
        }
    }
    const auto synced = run_tagbox({conninfo_, "sync", "--pending", pending_path()});
    // One record set aside is enough for status 1, though the other two were sent. The line
    // printed does not count it among those still waiting.
    EXPECT_EQ(synced.status, 1);
    EXPECT_EQ(synced.out, "sent 2 records; 1 set aside; 0 still waiting in " + pending_path() + "\n");
    EXPECT_NE(synced.err.find(pending_path() + ": record 2 (REFUSED) set aside: "), std::string::npos) << synced.err;
    EXPECT_NE(synced.err.find("violates check constraint \"no_refused\""), std::string::npos) << synced.err;
    // PostgreSQL adds a detail line, "Failing row contains ...", to such an error, and that would
    // repeat the record's values in the message.
    EXPECT_EQ(synced.err.find("Failing row"), std::string::npos) << "the reason is the server's first line";

    // The pending file is itself a catalogue that tagbox can list, and the reason was kept in it:
    // this is another run of the program than the sync.
    const auto listed = run_tagbox({pending_path(), "list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("REFUSED"), std::string::npos);
    EXPECT_NE(listed.out.find("\n       set aside: "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("violates check constraint \"no_refused\""), std::string::npos) << listed.out;

    // Once the cause is gone, a plain sync tries the record set aside again, with no further step.
    // It reaches the server after the others, so it comes last in the order by number.
    ASSERT_TRUE(server_->run_sql(database_, "ALTER TABLE disks DROP CONSTRAINT no_refused"));
    const auto again = run_tagbox({conninfo_, "sync", "--pending", pending_path()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "sent 1 record; 0 set aside; 0 still waiting in " + pending_path() + "\n");
    EXPECT_EQ(server_->query(database_, "SELECT string_agg(record_key, ' ' ORDER BY number) FROM disks"),
              "key-FIRST key-THIRD key-REFUSED");
}

TEST_F(PendingToServer, ARunSetsARefusedRecordAsideAndSendsTheNextOneStraightOn)
{
    ASSERT_TRUE(open_server_store(conninfo_));
    ASSERT_TRUE(
        server_->run_sql(database_, "ALTER TABLE disks ADD CONSTRAINT no_refused CHECK (disk_name <> 'REFUSED')"));
    box::PendingRecords pending(box::linked_sqlite(), pending_path());
    const std::string conninfo = conninfo_;
    // Counts the calls of the opener. A recorder that took the refusal for a lost server would
    // have to open it again, and the count would not stay 0.
    int reopened = 0;
    const box::ServerOpener reopen = [&]() -> std::variant<std::unique_ptr<box::BoxStore>, box::OpeningFault> {
        ++reopened;
        auto store = open_server_store(conninfo);
        if (!store) {
            return box::OpeningFault{true, "away"};
        }
        return std::unique_ptr<box::BoxStore>(std::move(store));
    };
    box::StationRecorder recorder(open_server_store(conninfo_), reopen, pending, "desk-3", std::chrono::seconds(0));
    // No problem is reported for the refused record, because it is not lost: it stays in the
    // pending file with its reason.
    EXPECT_FALSE(recorder.record(disk_of("refused", "REFUSED", {"A.COM"})));
    EXPECT_FALSE(recorder.record(disk_of("next", "NEXT", {"B.COM"})));
    EXPECT_EQ(server_->query(database_, "SELECT string_agg(disk_name, ' ') FROM disks"), "NEXT");
    EXPECT_EQ(reopened, 0) << "the server was not given up for a record it refused";
    // waiting counts the record set aside, to_send does not. With nothing to send, the refused
    // record does not hold up the ones after it.
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 1u);
    EXPECT_EQ(std::get<std::size_t>(pending.to_send()), 0u);
}

TEST_F(PendingToServer, ADamagedRecordInThePendingFileIsSetAsideAndTheOthersAreSent)
{
    {
        box::PendingRecords pending(box::linked_sqlite(), pending_path());
        ASSERT_FALSE(pending.keep(disk_of("whole-1", "WHOLE1", {"A.COM", "B.TXT", "C.DAT"})));
        ASSERT_FALSE(pending.keep(disk_of("damaged", "DAMAGED", {"A.COM", "B.TXT", "DAMAGED.DAT"})));
        ASSERT_FALSE(pending.keep(disk_of("whole-3", "WHOLE3", {"A.COM", "B.TXT", "C.DAT"})));
    }
    // One bit of the third entry's row of disk 2 flipped: its disk number
    // (the byte 2 before its position 3 and its name) becomes 0.
    std::string bytes = test_kit::file_bytes(pending_path());
    // The two strings are joined at run time because a hexadecimal escape takes in each hex digit
    // that follows: written as one literal, \x03 would swallow the D and A of the name.
    const auto row = bytes.find(std::string("\x02\x03") + "DAMAGEDDAT");
    ASSERT_NE(row, std::string::npos);
    // From 02 to 00 is a single bit. Disk 2 is now left with two of its three entries, which the
    // sending has to notice.
    bytes[row] = '\x00';
    test_kit::write_bytes(pending_path(), bytes);

    auto server = open_server_store(conninfo_);
    ASSERT_TRUE(server);
    box::PendingRecords pending(box::linked_sqlite(), pending_path());
    const auto report = pending.send_to(*server, no_deadline);
    EXPECT_FALSE(report.failure) << report.failure->message;
    EXPECT_EQ(report.sent, 2u);
    ASSERT_EQ(report.set_aside.size(), 1u);
    EXPECT_EQ(report.set_aside[0].number, 2);
    EXPECT_NE(report.set_aside[0].reason.find("damaged in this file"), std::string::npos) << report.set_aside[0].reason;
    // The damaged record is the one still counted here: set aside, it stays in the file and is
    // neither sent nor dropped.
    EXPECT_EQ(report.waiting, 1u);
    EXPECT_EQ(server_->query(database_, "SELECT string_agg(record_key, ' ' ORDER BY number) FROM disks"),
              "whole-1 whole-3");
    const auto listed = run_tagbox({pending_path(), "list"});
    EXPECT_NE(listed.out.find("DAMAGED"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("set aside: "), std::string::npos) << listed.out;
}

TEST_F(PendingToServer, ConcurrentSyncsEachCountWhatTheySentAndSendNothingTwice)
{
    // Each child gives its count back as its exit status, which holds eight bits. 150 fits even if
    // one child sends them all, and leaves 255 free to mean failure; keep the number below that.
    constexpr int records = 150;
    {
        box::PendingRecords pending(box::linked_sqlite(), pending_path());
        for (int i = 0; i < records; ++i) {
            ASSERT_FALSE(pending.keep(disk_of("many-" + std::to_string(i), "MANY", {"A.COM", "B.TXT"})));
        }
    }
    // Makes the tables before the children start. The store is closed again at once, so no open
    // connection is carried over the fork, where several processes would share it.
    ASSERT_TRUE(open_server_store(conninfo_));
    std::vector<pid_t> children;
    for (int sender = 0; sender < 3; ++sender) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child opens its own server connection and pending file, and leaves through _exit, so
        // it runs neither the fixture's teardown nor the tests that follow.
        if (child == 0) {
            auto server = open_server_store(conninfo_);
            box::PendingRecords pending(box::linked_sqlite(), pending_path());
            const auto report = pending.send_to(*server, no_deadline);
            ::_exit(server && !report.failure ? static_cast<int>(report.sent) : 255);
        }
        children.push_back(child);
    }
    int reported = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255);
        reported += WEXITSTATUS(status);
    }
    // The counts add up to 150 only if no child counts a record that another one sent; the rows on
    // the server alone would not show that.
    EXPECT_EQ(reported, records);
    EXPECT_EQ(server_->query(database_, "SELECT count(*) FROM disks"), std::to_string(records));
    // Every INSERT takes a number, a record sent again (and not kept) too.
    EXPECT_EQ(server_->query(database_, "SELECT max(number) FROM disks"), std::to_string(records));
}

// A record leaves the pending file with its entries' search keys, so that
// a find there never names another disk by them.
TEST(PendingRecords, ARecordSentLeavesWithItsSearchKeys)
{
    test_kit::TempFolder folder;
    const std::string path = (folder / box::pending_file_name).string();
    // send_to takes any store, so a catalogue file stands in as the target and this test needs no
    // server.
    auto target = box_fixtures::open_file_store((folder / "box.db").string());
    ASSERT_TRUE(target);
    box::PendingRecords pending(box::linked_sqlite(), path);
    ASSERT_FALSE(pending.keep(disk_of("secret", "SECRETS", {"SECRET.DOC"})));
    const auto report = pending.send_to(*target, no_deadline);
    ASSERT_EQ(report.sent, 1u);
    // Kept after the first record has left, this one could take over its number. Search keys left
    // behind would then make a find for SECRET.DOC name this disk.
    ASSERT_FALSE(pending.keep(disk_of("public", "PUBLIC", {"PUBLIC.TXT"})));

    const auto secret = run_tagbox({path, "find", "SECRET.DOC"});
    EXPECT_EQ(secret.status, 1) << secret.err;
    EXPECT_EQ(secret.err, "tagbox: nothing matches SECRET.DOC\n");
    EXPECT_EQ(secret.out, "");
    const auto public_one = run_tagbox({path, "find", "PUBLIC.TXT"});
    EXPECT_NE(public_one.out.find("PUBLIC   TXT"), std::string::npos) << public_one.out;
    // The counterpart: the keys are gone from the pending file but work in the catalogue the
    // record went to.
    EXPECT_NE(run_tagbox({(folder / "box.db").string(), "find", "SECRET.DOC"}).out.find("SECRET   DOC"),
              std::string::npos);
}

// A listener that takes connections and says nothing, on a Unix socket in
// the test's folder, as a server that hangs would.
class SilentServer {
public:
    explicit SilentServer(const std::filesystem::path& folder)
    {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // libpq takes a host that begins with a slash as a folder and looks there for a socket of
        // this name, 5432 being its default port.
        const std::string path = (folder / ".s.PGSQL.5432").string();
        // At most one byte less than the field is copied into an address that starts as zeros, so
        // the path always ends in a zero byte.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        // Listening is enough, with no accept: the system completes connections into the queue by
        // itself, so a client gets through and then waits for an answer that does not come.
        bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                 ::listen(socket_, 8) == 0;
    }
    ~SilentServer()
    {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    // The destructor closes the socket, so a copy would close the same descriptor a second time.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // A constructor cannot end the test with an assertion, so the outcome is kept for the test to
    // check.
    [[nodiscard]] bool bound() const { return bound_; }

private:
    int socket_ = -1;
    bool bound_ = false;
};

TEST(ServerConnection, ASilentServerCostsTheProgramsBoundWhateverTheEnvironmentOrTheWordsSay)
{
    if (box::loaded_pq().get() == nullptr) {
        GTEST_SKIP() << box::loaded_pq().problem();
    }
    test_kit::TempFolder folder;
    SilentServer silent(folder.path());
    ASSERT_TRUE(silent.bound());
    struct Case {
        const char* environment;  // PGCONNECT_TIMEOUT, or nullptr
        std::string words;
    };
    const std::string host = "host=" + folder.path().string() + " dbname=box user=station";
    // To libpq a timeout of 0 means waiting without end, and 60 seconds is far past what the test
    // allows. The first two cases say so by the environment, the third by the connection words.
    const std::vector<Case> cases{
        {"0", host},
        {"60", host},
        {nullptr, host + " connect_timeout=0"},
    };
    for (const auto& c : cases) {
        // A process for each case: one that hangs can be killed, and the variable it sets does not
        // reach the cases after it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.environment != nullptr) {
                ::setenv("PGCONNECT_TIMEOUT", c.environment, 1);
            }
            const auto fault = box_fixtures::server_fault(c.words);
            ::_exit(fault.away ? 0 : 1);
        }
        // Well past the program's 3 seconds, and the test goes on either way.
        int status = 0;
        pid_t ended = 0;
        // 150 waits of 100 ms make the 15 seconds. With WNOHANG waitpid returns 0 while the child
        // still runs and its id once it has ended, which stops the loop early.
        for (int tenth = 0; tenth < 150 && ended == 0; ++tenth) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ended = ::waitpid(child, &status, WNOHANG);
        }
        // The child is killed and then waited for, so that none is left behind. ended keeps its 0,
        // and that is what makes the checks below fail.
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(ended, child) << "still connecting after 15 seconds with " << c.words
                                << " and PGCONNECT_TIMEOUT=" << (c.environment != nullptr ? c.environment : "(unset)");
        EXPECT_TRUE(ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "told away";
    }
}

}  // namespace
