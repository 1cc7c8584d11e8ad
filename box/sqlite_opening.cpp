// Opening a catalogue file for SqliteStore::open: the file checked, its
// tables made or brought up to date, the ways of reading one that may not
// be written.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "box/sqlite_schema.hpp"
#include "box/sqlite_store.hpp"

namespace box {
namespace {

std::optional<StoreError> refusal(const std::string& path, std::string reason)
{
    return StoreError{EINVAL, path + ": not a box catalogue (" + std::move(reason) + ")"};
}

// What a file holds, read in one transaction: its mark, its schema version
// and how many tables it has.
struct FileState {
    std::int64_t mark = 0;
    std::int64_t version = 0;
    std::int64_t tables = 0;
    [[nodiscard]] bool empty() const { return mark == 0 && version == 0 && tables == 0; }
};

std::variant<FileState, StoreError> file_state(SqliteDatabase& db)
{
    const auto mark = pragma_number(db, "application_id");
    const auto version = mark ? pragma_number(db, "user_version") : std::nullopt;
    Statement tables(db, "SELECT count(*) FROM sqlite_master");
    if (!version || !tables.next_row()) {
        if (db.primary_code() == SQLITE_NOTADB) {
            const StoreError said = db.error();
            return *refusal(db.path(), said.message.substr(db.path().size() + 2));
        }
        return db.error();
    }
    return FileState{*mark, *version, tables.integer(0)};
}

// Whether this program may take a file in `state` (new and empty, or one of
// its catalogues not newer than itself); read only.
std::optional<StoreError> check_box_file(const std::string& path, const FileState& state)
{
    if (state.empty()) {
        return std::nullopt;
    }
    if (state.mark != box_application_id) {
        return refusal(path, "an SQLite database of another program");
    }
    if (state.version > current_schema_version()) {
        return StoreError{EINVAL, path + ": made by a newer program (schema " + std::to_string(state.version) +
                                      "; this one reads up to " + std::to_string(current_schema_version()) + ")"};
    }
    return std::nullopt;
}

std::optional<StoreError> not_a_file(const std::string& path, SqliteStore::Creation creation)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT && creation == SqliteStore::Creation::allowed) {
            return std::nullopt;
        }
        return StoreError{errno, path + ": " + std::strerror(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return refusal(path, "not a regular file");
    }
    return std::nullopt;
}

// A catalogue that cannot be written, said plainly: whether the file, its
// folder or the file system refuses, where the host tells which.
StoreError read_only(const std::string& path, const StoreError& said)
{
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    int error = ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    std::string reason = error != 0 ? std::strerror(error) : std::string();
    if (error == 0 && ::access(folder.c_str(), W_OK) != 0) {
        error = errno;
        reason = std::string("its folder: ") + std::strerror(error);
    }
    if (error == 0) {
        error = said.host_error;
        reason = said.message.substr(path.size() + 2);
    }
    return {error, path + ": the catalogue is read-only (" + reason + ")"};
}

bool is_read_only_failure(const SqliteDatabase& db)
{
    return db.primary_code() == SQLITE_READONLY;
}

// Switching a file to WAL mode takes it whole for a moment, and SQLite
// refuses the switch at once, without the busy time, while another program
// holds the write lock (it waits for no one there, so that two connections
// never wait for each other): it is tried again until the busy time is over.
bool set_up_writer(SqliteDatabase& db)
{
    constexpr auto busy_time = std::chrono::seconds(10);
    constexpr auto pause = std::chrono::milliseconds(5);
    const auto until = std::chrono::steady_clock::now() + busy_time;
    for (;;) {
        Statement wal(db, "PRAGMA journal_mode = WAL");
        if (wal.next_row()) {
            break;
        }
        if (db.primary_code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return db.exec("PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA cache_size = -65536;");
}

bool set_up_reader(SqliteDatabase& db)
{
    return db.exec("PRAGMA foreign_keys = ON; PRAGMA cache_size = -65536;");
}

using Opened = std::variant<std::unique_ptr<SqliteDatabase>, StoreError>;

// The file opened to be written: checked, and its tables made or brought up
// to date, in one write transaction that waits its turn as every write does,
// so that programs that open one new file at once each see it either empty
// or whole; then put in WAL mode. `cannot_write` tells a file refused for
// being read-only.
Opened open_writer(const SqliteApi& api, const std::string& path, bool& cannot_write)
{
    const auto refused_read_only = [&](const StoreError& said) {
        cannot_write = true;
        return read_only(path, said);
    };
    auto opened = SqliteDatabase::open(api, path, SqliteDatabase::Mode::read_write_create);
    if (std::holds_alternative<StoreError>(opened)) {
        return opened;
    }
    auto& db = *std::get<std::unique_ptr<SqliteDatabase>>(opened);
    if (db.read_only()) {
        return refused_read_only(db.error("not writable"));
    }
    {
        Transaction transaction(db);
        if (!transaction.begun()) {
            if (is_read_only_failure(db)) {
                return refused_read_only(db.error());
            }
            if (db.primary_code() == SQLITE_NOTADB) {
                return *refusal(path, db.error().message.substr(path.size() + 2));
            }
            return db.error();
        }
        auto state = file_state(db);
        if (auto* error = std::get_if<StoreError>(&state)) {
            return *error;
        }
        if (auto problem = check_box_file(path, std::get<FileState>(state))) {
            return *problem;
        }
        if (auto problem = make_steps_to(db, current_schema_version())) {
            return is_read_only_failure(db) ? refused_read_only(*problem) : *problem;
        }
        if (!transaction.commit()) {
            return is_read_only_failure(db) ? refused_read_only(db.error()) : db.error();
        }
    }
    if (!set_up_writer(db)) {
        return db.error();
    }
    return opened;
}

// The state of a file opened read-only, read in one transaction; or why
// not, with SQLite's code.
std::variant<FileState, StoreError> read_state(SqliteDatabase& db, int& code)
{
    const ReadSnapshot snapshot(db);
    auto state = file_state(db);
    code = db.primary_code();
    return state;
}

// The ways a file only to be read is opened, in the order tried: one this
// user may write read and write, but with every write refused (query_only),
// so that the shared files of WAL mode are made and, by the last program
// that closes it, removed as by any other; else, while a writer has it open
// (its write-ahead log is there), read-only through that log; else as the
// file stands, with nothing made beside it: a read-only connection would
// leave the shared files behind, this user's, in the way of the owner's
// programs, or cannot make them at all (a folder this user may not write, a
// read-only mount).
enum class ReadWay { unwritten, through_the_log, as_it_stands };

Opened open_read_way(const SqliteApi& api, const std::string& path, ReadWay way)
{
    switch (way) {
    case ReadWay::unwritten: {
        auto opened = SqliteDatabase::open(api, path, SqliteDatabase::Mode::read_write);
        auto* db = std::get_if<std::unique_ptr<SqliteDatabase>>(&opened);
        if (db != nullptr && ((*db)->read_only() || !(*db)->exec("PRAGMA query_only = ON"))) {
            return std::unique_ptr<SqliteDatabase>();
        }
        return opened;
    }
    case ReadWay::through_the_log:
        if (std::error_code ignored; !std::filesystem::exists(path + "-wal", ignored)) {
            return std::unique_ptr<SqliteDatabase>();
        }
        return SqliteDatabase::open(api, path, SqliteDatabase::Mode::read_only);
    case ReadWay::as_it_stands: return SqliteDatabase::open(api, path, SqliteDatabase::Mode::immutable);
    }
    return std::unique_ptr<SqliteDatabase>();
}

// The file opened to be read only. Nothing, with `state`, when its schema
// must be made or brought up to date first.
Opened open_reader(const SqliteApi& api, const std::string& path, FileState& state)
{
    for (const auto way : {ReadWay::unwritten, ReadWay::through_the_log, ReadWay::as_it_stands}) {
        auto opened = open_read_way(api, path, way);
        if (std::holds_alternative<StoreError>(opened)) {
            return opened;
        }
        if (!std::get<std::unique_ptr<SqliteDatabase>>(opened)) {
            continue;  // not this way
        }
        auto& db = *std::get<std::unique_ptr<SqliteDatabase>>(opened);
        int code = SQLITE_OK;
        auto read = read_state(db, code);
        if (auto* error = std::get_if<StoreError>(&read)) {
            if (way != ReadWay::as_it_stands && (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)) {
                continue;  // the shared files cannot be made here
            }
            return *error;
        }
        state = std::get<FileState>(read);
        if (auto problem = check_box_file(path, state)) {
            return *problem;
        }
        if (state.version < current_schema_version()) {
            return std::unique_ptr<SqliteDatabase>();
        }
        if (!set_up_reader(db)) {
            return db.error();
        }
        return opened;
    }
    return StoreError{EIO, path + ": cannot be read"};
}

// Why a file that only is to be read cannot be: its schema is older than
// the program's (or it is empty) and it cannot be written.
StoreError not_brought_up(const StoreError& refused, const FileState& state)
{
    StoreError said = refused;
    said.message += state.empty() ? ", and holds no catalogue yet"
                                  : ", and its schema " + std::to_string(state.version) +
                                        " must first be brought up to " + std::to_string(current_schema_version());
    return said;
}

}  // namespace

std::variant<std::unique_ptr<SqliteStore>, StoreError> SqliteStore::open(const SqliteApi& api, const std::string& path,
                                                                         Creation creation, Access access)
{
    if (auto problem = not_a_file(path, access == Access::read_only ? Creation::refused : creation)) {
        return *problem;
    }
    std::optional<FileState> older;
    if (access == Access::read_only) {
        FileState state;
        auto read = open_reader(api, path, state);
        if (auto* error = std::get_if<StoreError>(&read)) {
            return *error;
        }
        if (auto& db = std::get<std::unique_ptr<SqliteDatabase>>(read)) {
            return std::make_unique<SqliteStore>(std::move(db));
        }
        older = state;  // made or brought up to date by a writer first, where it may be written
    }
    bool cannot_write = false;
    auto written = open_writer(api, path, cannot_write);
    if (auto* error = std::get_if<StoreError>(&written)) {
        return older && cannot_write ? not_brought_up(*error, *older) : *error;
    }
    return std::make_unique<SqliteStore>(std::move(std::get<std::unique_ptr<SqliteDatabase>>(written)));
}

}  // namespace box
