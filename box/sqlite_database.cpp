/*
 * Wraps SQLite's C calls, reached through a function table, in owners of a connection, a prepared
 * statement and a transaction. A failed call returns false and leaves its code and message in the
 * connection, where error() turns them into a host error and a text that starts with the path.
 * That state is shared by all statements of one connection, so an error must be read before the
 * next call. Statements and transactions keep a reference to the database and must be destroyed
 * before it.
 */
#include "box/sqlite_database.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace box {
namespace {

// The host error that each kind of SQLite failure comes nearest to, where
// SQLite did not keep the system's own.
struct CodeRow {
    int primary_code;
    int host_error;
};

constexpr std::array code_rows{
    CodeRow{SQLITE_FULL, ENOSPC},      // the disk (or the file-size limit) is full
    CodeRow{SQLITE_READONLY, EACCES},  // a file this user may not write
    CodeRow{SQLITE_PERM, EACCES},     CodeRow{SQLITE_AUTH, EACCES},
    CodeRow{SQLITE_BUSY, EBUSY},  // another program holds the lock past the busy time
    CodeRow{SQLITE_LOCKED, EBUSY},    CodeRow{SQLITE_CANTOPEN, ENOENT},
    CodeRow{SQLITE_NOMEM, ENOMEM},    CodeRow{SQLITE_IOERR, EIO},
    CodeRow{SQLITE_CORRUPT, EIO},     CodeRow{SQLITE_NOTADB, EIO},
};

// The system's errno is believed only for the four codes that come from file access, as it may be
// left from an earlier call. So SQLITE_CANTOPEN with EACCES gives EACCES rather than the table's
// ENOENT, while SQLITE_BUSY gives EBUSY whatever errno says.
int host_error_for(int primary_code, int system_error)
{
    if (system_error != 0 && (primary_code == SQLITE_IOERR || primary_code == SQLITE_CANTOPEN ||
                              primary_code == SQLITE_FULL || primary_code == SQLITE_READONLY)) {
        return system_error;
    }
    for (const auto& row : code_rows) {
        if (row.primary_code == primary_code) {
            return row.host_error;
        }
    }
    // A code without a row, such as SQLITE_CONSTRAINT, also ends as EIO.
    return EIO;
}

int open_flags(SqliteDatabase::Mode mode)
{
    // NOMUTEX leaves out the connection's own lock, so two threads must not use one connection at
    // the same time.
    constexpr int common = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    switch (mode) {
    case SqliteDatabase::Mode::read_write_create: return common | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case SqliteDatabase::Mode::read_write: return common | SQLITE_OPEN_READWRITE;
    case SqliteDatabase::Mode::read_only: return common | SQLITE_OPEN_READONLY;
    // Without SQLITE_OPEN_URI the "file:" name and its immutable=1 could be taken as a plain file
    // name.
    case SqliteDatabase::Mode::immutable: return common | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    case SqliteDatabase::Mode::memory: return common | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY;
    }
    return common;
}

// The file's name as an SQLite URI with immutable=1: each byte but the
// plainest percent-encoded, so that '?', '#' and '%' in a name stay its own;
// an absolute name after an empty authority, so that one that starts with
// "//" names no host.
std::string immutable_uri(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://" : "file:";
    for (const char c : path) {
        // Unsigned, since a byte above 0x7F could be negative as a char and index before the
        // digits. '?' is 0x3F, so its halves 3 and 15 give "%3F".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '/' || byte == '.' || byte == '-' || byte == '_') {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri + "?immutable=1";
}

// Capped because a plain cast of a huge size could turn negative, which SQLite reads as "up to the
// first NUL".
int text_length(std::string_view text)
{
    return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size());
}

}  // namespace

std::variant<std::unique_ptr<SqliteDatabase>, StoreError> SqliteDatabase::open(const SqliteApi& api,
                                                                               const std::string& path, Mode mode)
{
    sqlite3* handle = nullptr;
    const std::string name = mode == Mode::immutable ? immutable_uri(path) : path;
    const int code = api.open_v2(name.c_str(), &handle, open_flags(mode), nullptr);
    // Owned before the code is looked at: a failed open usually still gives a handle, which holds
    // the message and must be closed. It is null only when SQLite had no memory for it.
    auto db = std::make_unique<SqliteDatabase>(api, handle, path);
    if (code != SQLITE_OK) {
        return handle != nullptr ? db->error() : StoreError{ENOMEM, path + ": " + api.errstr(code)};
    }
    constexpr int busy_milliseconds = 10'000;
    api.busy_timeout(handle, busy_milliseconds);
    return db;
}

SqliteDatabase::SqliteDatabase(const SqliteApi& api, sqlite3* handle, std::string path)
    : api_(api), handle_(handle), path_(std::move(path))
{
}

SqliteDatabase::~SqliteDatabase()
{
    if (handle_ != nullptr) {
        api_.close_v2(handle_);
    }
}

bool SqliteDatabase::exec(const char* sql)
{
    return api_.exec(handle_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

StoreError SqliteDatabase::error() const
{
    return error(api_.errmsg(handle_));
}

StoreError SqliteDatabase::error(std::string_view words) const
{
    // Statement::error() counts on this prefix of path and ": " to place its name.
    return {host_error_for(primary_code(), api_.system_errno(handle_)), path_ + ": " + std::string(words)};
}

int SqliteDatabase::primary_code() const
{
    // The low byte of an extended code is its primary one: SQLITE_IOERR_READ, 266, gives 10,
    // SQLITE_IOERR.
    return api_.extended_errcode(handle_) & 0xFF;
}

bool SqliteDatabase::read_only() const
{
    return api_.db_readonly(handle_, "main") == 1;
}

// sql_ is declared before name_ and so is already filled when the name is taken from it.
Statement::Statement(SqliteDatabase& db, std::string sql, std::string_view name)
    : db_(db), sql_(std::move(sql)), name_(statement_name(sql_, name))
{
    if (db.api().prepare_v2(db.handle(), sql_.c_str(), text_length(sql_), &statement_, nullptr) != SQLITE_OK) {
        statement_ = nullptr;
        failed_ = true;
    }
}

Statement::~Statement()
{
    if (statement_ != nullptr) {
        db_.api().finalize(statement_);
    }
}

bool Statement::bind(int at, std::int64_t value)
{
    return statement_ != nullptr && db_.api().bind_int64(statement_, at, value) == SQLITE_OK;
}

bool Statement::bind(int at, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go before the
    // statement runs.
    return statement_ != nullptr &&
           db_.api().bind_text(statement_, at, text.data(), text_length(text), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind_blob(int at, std::span<const std::uint8_t> bytes)
{
    return statement_ != nullptr &&
           db_.api().bind_blob(statement_, at, bytes.data(),
                               text_length({reinterpret_cast<const char*>(bytes.data()), bytes.size()}),
                               SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind_null(int at)
{
    return statement_ != nullptr && db_.api().bind_null(statement_, at) == SQLITE_OK;
}

bool Statement::bind(const std::string& name, const ColumnValue& value)
{
    if (statement_ == nullptr) {
        return false;
    }
    const int at = db_.api().bind_parameter_index(statement_, name.c_str());
    if (at == 0) {
        problem_ = "no such bind parameter " + name;
        return false;
    }
    return bind_value(at, value);
}

bool Statement::bind_value(int at, const ColumnValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return bind(at, *number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return bind(at, std::string_view(*text));
    }
    return bind_null(at);
}

StoreError Statement::error() const
{
    // SQLite never saw such a failure, so its own message would be about some other call.
    if (!problem_.empty()) {
        return {EINVAL, db_.path() + ": " + name_ + ": " + problem_};
    }
    StoreError said = db_.error();
    // The name goes in after the path: with path "a.db" and name "load", "a.db: disk full" gets it
    // at 6 and becomes "a.db: load: disk full".
    said.message.insert(std::min(db_.path().size() + 2, said.message.size()), name_ + ": ");
    return said;
}

ColumnValue Statement::value(int column) const
{
    switch (db_.api().column_type(statement_, column)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return integer(column);
    // Floating-point numbers and blobs come back as text too.
    default: return text(column);
    }
}

// Once failed, it stays failed without another step until reset().
bool Statement::next_row()
{
    if (statement_ == nullptr || failed_) {
        failed_ = true;
        return false;
    }
    const int code = db_.api().step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    failed_ = code != SQLITE_DONE;
    return false;
}

bool Statement::run()
{
    while (next_row()) {
    }
    return !failed_;
}

void Statement::reset()
{
    // reset() returns the last step's error again, so its result is not looked at. Bindings
    // outlive a reset and are cleared apart. A statement that was never prepared stays failed.
    if (statement_ != nullptr) {
        db_.api().reset(statement_);
        db_.api().clear_bindings(statement_);
        failed_ = false;
    }
}

bool Statement::is_null(int column) const
{
    return db_.api().column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return db_.api().column_int64(statement_, column);
}

std::string Statement::text(int column) const
{
    // The text is asked for before its length, since the call may convert the value and so change
    // the byte count.
    const unsigned char* text = db_.api().column_text(statement_, column);
    const int length = db_.api().column_bytes(statement_, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::vector<std::uint8_t> Statement::blob(int column) const
{
    const auto* bytes = static_cast<const std::uint8_t*>(db_.api().column_blob(statement_, column));
    const int length = db_.api().column_bytes(statement_, column);
    // SQLite gives a null pointer for an empty blob as for NULL; is_null() tells them apart.
    return bytes == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(bytes, bytes + length);
}

Transaction::Transaction(SqliteDatabase& db) : db_(db), begun_(db.exec("BEGIN IMMEDIATE")) {}

Transaction::~Transaction()
{
    if (begun_) {
        db_.exec("ROLLBACK");
    }
}

bool Transaction::commit()
{
    // After a failed COMMIT begun_ stays true, so the destructor still rolls back.
    if (!begun_ || !db_.exec("COMMIT")) {
        return false;
    }
    begun_ = false;
    return true;
}

// BEGIN alone takes no lock; the state seen is fixed by the first read after it.
ReadSnapshot::ReadSnapshot(SqliteDatabase& db) : db_(db), begun_(db.exec("BEGIN")) {}

ReadSnapshot::~ReadSnapshot()
{
    if (begun_) {
        db_.exec("COMMIT");
    }
}

}  // namespace box
