#include "box/sqlite_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <type_traits>

#include "box/schema.hpp"
#include "box/stored_text.hpp"

namespace box {
namespace {

template <typename Value>
std::optional<Value> optional_column(const Statement& row, int column)
{
    if (row.is_null(column)) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        return row.text(column);
    } else {
        return static_cast<Value>(row.integer(column));
    }
}

// The disk columns from `first` on.
StoredDisk disk_from_row(const Statement& row, int first = 0)
{
    StoredDisk disk;
    disk.number = row.integer(first);
    DiskRecord& r = disk.record;
    r.record_key = row.text(first + 1);
    r.program = row.text(first + 2);
    r.recorded_at = row.text(first + 3);
    r.disk_name = row.text(first + 4);
    r.outcome = outcome_named(row.text(first + 5)).value_or(Outcome::error);
    r.error_number = static_cast<int>(row.integer(first + 6));
    r.error_detail = original_bytes(row.text(first + 7));
    r.source_kind = row.text(first + 8);
    r.source_path = original_bytes(row.text(first + 9));
    r.source_size = optional_column<std::uint64_t>(row, first + 10);
    r.source_sha256 = row.text(first + 11);
    r.volume_label = optional_column<std::string>(row, first + 12);
    r.volume_serial = optional_column<std::uint32_t>(row, first + 13);
    r.bytes_free = row.integer(first + 14);
    r.entry_count = static_cast<int>(row.integer(first + 15));
    r.station = original_bytes(row.text(first + 16));
    return disk;
}

// The entry columns from `first` on.
CatalogedEntry entry_from_row(const Statement& row, int first)
{
    return {row.text(first),
            row.text(first + 1),
            static_cast<std::uint32_t>(row.integer(first + 2)),
            static_cast<std::uint16_t>(row.integer(first + 3)),
            static_cast<std::uint16_t>(row.integer(first + 4)),
            static_cast<std::uint8_t>(row.integer(first + 5))};
}

// The host's bytes in their stored form, as on a server (pg_store.cpp).
bool bind_disk(Statement& insert, const DiskRecord& r)
{
    const auto no_error = r.outcome != Outcome::error;
    return insert.bind(1, r.record_key) && insert.bind(2, r.program) && insert.bind(3, r.recorded_at) &&
           insert.bind(4, r.disk_name) && insert.bind(5, outcome_name(r.outcome)) &&
           (no_error ? insert.bind_null(6) : insert.bind(6, std::int64_t{r.error_number})) &&
           (no_error ? insert.bind_null(7) : insert.bind(7, stored_text(r.error_detail))) &&
           insert.bind(8, std::string_view(r.source_kind)) && insert.bind(9, stored_text(r.source_path)) &&
           (r.source_size ? insert.bind(10, static_cast<std::int64_t>(*r.source_size)) : insert.bind_null(10)) &&
           insert.bind(11, std::string_view(r.source_sha256)) &&
           (r.volume_label ? insert.bind(12, std::string_view(*r.volume_label)) : insert.bind_null(12)) &&
           (r.volume_serial ? insert.bind(13, std::int64_t{*r.volume_serial}) : insert.bind_null(13)) &&
           insert.bind(14, r.bytes_free) && insert.bind(15, std::int64_t{r.entry_count}) &&
           insert.bind(16, stored_text(r.station));
}

// Each entry with its key in the table of trigrams.
bool insert_entries(SqliteDatabase& db, std::int64_t number, const std::vector<CatalogedEntry>& entries)
{
    Statement insert(db,
                     "INSERT INTO entries (disk, position, name, ext, size, date, time, attributes) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    Statement keyed(db, "INSERT INTO entry_keys (key, disk, position) VALUES (?1, ?2, ?3)");
    std::int64_t position = 0;
    for (const auto& e : entries) {
        ++position;
        insert.reset();
        keyed.reset();
        if (!insert.bind(1, number) || !insert.bind(2, position) || !insert.bind(3, std::string_view(e.name)) ||
            !insert.bind(4, std::string_view(e.ext)) || !insert.bind(5, std::int64_t{e.size}) ||
            !insert.bind(6, std::int64_t{e.date}) || !insert.bind(7, std::int64_t{e.time}) ||
            !insert.bind(8, std::int64_t{e.attributes}) || !insert.run() ||
            !keyed.bind(1, std::string_view(search_key(e.name, e.ext))) || !keyed.bind(2, number) ||
            !keyed.bind(3, position) || !keyed.run()) {
            return false;
        }
    }
    return (insert.prepared() && keyed.prepared()) || entries.empty();
}

bool insert_label(SqliteDatabase& db, std::int64_t number, const DiskRecord& r)
{
    if (r.label_bytes.empty()) {
        return true;
    }
    Statement insert(db, "INSERT INTO labels (disk, printer_kind, bytes) VALUES (?1, ?2, ?3)");
    return insert.bind(1, number) && insert.bind(2, std::string_view(r.printer_kind)) &&
           insert.bind_blob(3, r.label_bytes) && insert.run();
}

// The entries and label of a disk read from the store.
bool fill_whole(SqliteDatabase& db, StoredDisk& disk)
{
    Statement entries(db, std::string("SELECT ") + entry_columns + " FROM entries WHERE disk = ?1 ORDER BY position");
    if (!entries.bind(1, disk.number)) {
        return false;
    }
    while (entries.next_row()) {
        disk.record.entries.push_back(entry_from_row(entries, 0));
    }
    Statement label(db, "SELECT printer_kind, bytes FROM labels WHERE disk = ?1");
    if (entries.failed() || !label.bind(1, disk.number)) {
        return false;
    }
    if (label.next_row()) {
        disk.record.printer_kind = label.text(0);
        disk.record.label_bytes = label.blob(1);
    }
    return !label.failed();
}

bool all_digits(std::string_view text)
{
    return !text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the table of trigrams answers a GLOB text rightly. SQLite makes
// its query of the runs of literal characters between the wildcards ('*',
// '?' and a bracket, skipped whole), each run of three or more a phrase
// that the key must hold; a phrase of fewer than three characters holds no
// trigram. The SQLite of Debian 12 (3.40) measures a run in bytes, so that
// a run of one or two characters outside ASCII (`üß`, `♪`) becomes such a
// phrase: the find then gives nothing, or stops the program (a '?' after
// such a run). Those patterns are matched row by row instead, as SQLite
// itself matches one without a run of three.
bool trigrams_answer(std::string_view glob)
{
    std::size_t bytes = 0;
    std::size_t characters = 0;
    for (std::size_t at = 0; at <= glob.size(); ++at) {
        const char c = at < glob.size() ? glob[at] : '*';
        if (c == '*' || c == '?' || c == '[') {
            if (bytes >= 3 && characters < 3) {
                return false;
            }
            bytes = 0;
            characters = 0;
            if (c == '[') {
                at = std::min(glob.find(']', at + 2), glob.size());
            }
            continue;
        }
        ++bytes;
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return true;
}

// The entries that match one pattern, each with its disk: the keys that
// the table of trigrams gives for its GLOB text (or, where it cannot answer
// rightly, every key that matches it: the '+' keeps the GLOB from the
// table's index), and for a plain word, those whose name or extension holds
// it (the key holds both, and more: the blanks between).
std::string matching_entries(bool word, bool by_trigrams)
{
    std::string sql = "SELECT d.number, e.position, e.name, e.ext, e.size, e.date, e.time, e.attributes";
    for (std::string_view columns = disk_columns; !columns.empty();) {
        const auto comma = columns.find(", ");
        sql += ", d." + std::string(columns.substr(0, comma));
        columns = comma == std::string_view::npos ? std::string_view() : columns.substr(comma + 2);
    }
    sql += std::string(
               " FROM entry_keys AS k CROSS JOIN entries AS e ON e.disk = k.disk AND e.position = k.position"
               " CROSS JOIN disks AS d ON d.number = e.disk WHERE ") +
           (by_trigrams ? "k.key" : "+k.key") + " GLOB ?1";
    if (word) {
        sql += " AND (instr(upper(e.name), ?2) > 0 OR instr(upper(e.ext), ?2) > 0)";
    }
    return sql;
}

// Where the disk's columns begin in a row of matching_entries.
constexpr int found_disk_first_column = 8;

std::string key_glob(const KeyPattern& pattern)
{
    return pattern.kind == KeyPattern::Kind::contains ? "*" + glob_literal(pattern.text) + "*" : pattern.text;
}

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
std::optional<StoreError> check_catalogue(const std::string& path, const FileState& state)
{
    if (state.empty()) {
        return std::nullopt;
    }
    if (state.mark != catalogue_application_id) {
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
        if (auto problem = check_catalogue(path, std::get<FileState>(state))) {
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
        if (auto problem = check_catalogue(path, state)) {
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

std::unique_ptr<SqliteStore> SqliteStore::in_memory(const SqliteApi& api)
{
    auto opened = SqliteDatabase::open(api, ":memory:", SqliteDatabase::Mode::memory);
    auto db = std::move(std::get<std::unique_ptr<SqliteDatabase>>(opened));
    db->exec("PRAGMA foreign_keys = ON");
    static_cast<void>(upgrade_to(*db, current_schema_version()));
    return std::make_unique<SqliteStore>(std::move(db));
}

SqliteStore::SqliteStore(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}

std::variant<std::int64_t, StoreError> SqliteStore::add(const DiskRecord& record)
{
    Transaction transaction(*db_);
    if (!transaction.begun()) {
        return db_->error();
    }
    Statement known(*db_, "SELECT number FROM disks WHERE record_key = ?1");
    if (!known.bind(1, std::string_view(record.record_key))) {
        return db_->error();
    }
    if (known.next_row()) {
        return known.integer(0);
    }
    Statement insert(*db_,
                     std::string("INSERT INTO disks (") + disk_columns +
                         ") VALUES (NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    if (known.failed() || !bind_disk(insert, record) || !insert.run()) {
        return db_->error();
    }
    const std::int64_t number = db_->api().last_insert_rowid(db_->handle());
    if (!insert_entries(*db_, number, record.entries) || !insert_label(*db_, number, record) || !transaction.commit()) {
        return db_->error();
    }
    return number;
}

std::optional<StoreError> SqliteStore::each_disk(bool whole, const std::function<void(const StoredDisk&)>& take)
{
    Statement disks(*db_, std::string("SELECT ") + disk_columns + " FROM disks ORDER BY number");
    while (disks.next_row()) {
        StoredDisk disk = disk_from_row(disks);
        if (whole && !fill_whole(*db_, disk)) {
            return db_->error();
        }
        take(disk);
    }
    if (disks.failed()) {
        return db_->error();
    }
    return std::nullopt;
}

std::variant<SqliteStore::Removal, StoreError> SqliteStore::remove_if(
    std::int64_t number, const std::function<bool(const StoredDisk&)>& leave)
{
    Transaction transaction(*db_);
    if (!transaction.begun()) {
        return db_->error();
    }
    Statement disk(*db_, std::string("SELECT ") + disk_columns + " FROM disks WHERE number = ?1");
    if (!disk.bind(1, number)) {
        return db_->error();
    }
    if (!disk.next_row()) {
        if (disk.failed()) {
            return db_->error();
        }
        return Removal::not_there;
    }
    StoredDisk whole = disk_from_row(disk);
    if (!fill_whole(*db_, whole)) {
        return db_->error();
    }
    if (!leave(whole)) {
        return transaction.commit() ? Removal::stays : std::variant<Removal, StoreError>(db_->error());
    }
    // The keys of the table of trigrams hold no foreign key; the entries
    // and the label are taken by hand too, before the disk, so that its
    // ON DELETE CASCADE finds nothing left to count in a file whose
    // entries are out of order.
    for (const char* sql : {"DELETE FROM entry_keys WHERE disk = ?1", "DELETE FROM entries WHERE disk = ?1",
                            "DELETE FROM labels WHERE disk = ?1", "DELETE FROM disks WHERE number = ?1"}) {
        Statement gone(*db_, sql);
        if (!gone.bind(1, number) || !gone.run()) {
            return db_->error();
        }
    }
    if (!transaction.commit()) {
        return db_->error();
    }
    return Removal::removed;
}

std::variant<std::vector<StoredDisk>, StoreError> SqliteStore::disks_called(std::string_view which)
{
    const bool by_number = all_digits(which);
    Statement disks(*db_, std::string("SELECT ") + disk_columns + " FROM disks WHERE " +
                              (by_number ? "number = ?1" : "disk_name = ?1 COLLATE NOCASE") + " ORDER BY number");
    const bool bound = by_number ? disks.bind(1, std::stoll(std::string(which))) : disks.bind(1, which);
    std::vector<StoredDisk> found;
    while (bound && disks.next_row()) {
        found.push_back(disk_from_row(disks));
        if (!fill_whole(*db_, found.back())) {
            return db_->error();
        }
    }
    if (!bound || disks.failed()) {
        return db_->error();
    }
    return found;
}

std::variant<std::vector<FoundDisk>, StoreError> SqliteStore::find(std::span<const KeyPattern> patterns)
{
    const ReadSnapshot snapshot(*db_);
    std::map<std::int64_t, std::pair<StoredDisk, std::map<int, CatalogedEntry>>> hits;
    for (const auto& pattern : patterns) {
        const bool word = pattern.kind == KeyPattern::Kind::contains;
        const std::string glob = key_glob(pattern);
        Statement matching(*db_, matching_entries(word, trigrams_answer(glob)));
        if (!matching.bind(1, std::string_view(glob)) || (word && !matching.bind(2, std::string_view(pattern.text)))) {
            return db_->error();
        }
        while (matching.next_row()) {
            auto [hit, first] = hits.try_emplace(matching.integer(0));
            if (first) {
                hit->second.first = disk_from_row(matching, found_disk_first_column);
            }
            hit->second.second.emplace(static_cast<int>(matching.integer(1)), entry_from_row(matching, 2));
        }
        if (matching.failed()) {
            return db_->error();
        }
    }
    std::vector<FoundDisk> found;
    found.reserve(hits.size());
    for (auto& [number, hit] : hits) {
        FoundDisk one{std::move(hit.first), {}};
        for (auto& [position, entry] : hit.second) {
            one.matches.emplace_back(position, std::move(entry));
        }
        found.push_back(std::move(one));
    }
    return found;
}

}  // namespace box
