// An open SQLite database and its prepared statements, each held by an
// owner that closes or finalizes it. Nothing here throws: a failed call
// returns false, and the database's error() says what SQLite said.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box/row_codec.hpp"
#include "box/sqlite_api.hpp"
#include "box/store_error.hpp"

namespace box {

class SqliteDatabase {
public:
    // read_write: a file that is there; immutable: read-only, without locks
    // and without the write-ahead log, for a file that no program writes
    // while it is open (one on a read-only mount, or one that no writer has
    // open and this user may not write).
    enum class Mode { read_write_create, read_write, read_only, immutable, memory };

    // `path` is shown in errors; for Mode::memory it only names the database.
    [[nodiscard]] static std::variant<std::unique_ptr<SqliteDatabase>, StoreError> open(const SqliteApi& api,
                                                                                        const std::string& path,
                                                                                        Mode mode);
    SqliteDatabase(const SqliteApi& api, sqlite3* handle, std::string path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs statements that take no values.
    bool exec(const char* sql);
    // The error of the last call that failed, as a StoreError.
    [[nodiscard]] StoreError error() const;
    [[nodiscard]] StoreError error(std::string_view words) const;
    // SQLite's primary result code of the last call that failed.
    [[nodiscard]] int primary_code() const;
    // Whether SQLite opened the file read-only (one asked for read and
    // write that this user or its file system may not write).
    [[nodiscard]] bool read_only() const;
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] const SqliteApi& api() const { return api_; }
    [[nodiscard]] sqlite3* handle() const { return handle_; }

private:
    const SqliteApi& api_;
    sqlite3* handle_;
    std::string path_;
};

// A prepared statement, which keeps its SQL and the name its errors give
// it (`name`, or the SQL's first words).
class Statement {
public:
    Statement(SqliteDatabase& db, std::string sql, std::string_view name = {});
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    [[nodiscard]] bool prepared() const { return statement_ != nullptr; }

    // Parameters count from 1.
    bool bind(int at, std::int64_t value);
    bool bind(int at, std::string_view text);
    bool bind_blob(int at, std::span<const std::uint8_t> bytes);
    bool bind_null(int at);
    template <typename Value>
    bool bind(int at, const std::optional<Value>& value)
    {
        return value ? bind(at, *value) : bind_null(at);
    }
    // The parameter of this name (":disk"); a name the statement does not
    // have is refused, and error() says so.
    bool bind(const std::string& name, const ColumnValue& value);
    // A value of a column to the parameter `at`.
    bool bind_value(int at, const ColumnValue& value);
    // Each field's value to the parameters from `first` on, in the fields'
    // order: for a statement run for many rows, without a look-up of names.
    template <typename Record>
    bool bind_fields(int first, std::span<const Field<Record>> fields, const Record& record)
    {
        for (const auto& field : fields) {
            if (!bind_value(first++, field.write(record))) {
                return false;
            }
        }
        return true;
    }
    // Each field's value to the parameter of its column's name.
    template <typename Record>
    bool bind_fields(std::span<const Field<Record>> fields, const Record& record)
    {
        for (const auto& field : fields) {
            if (!bind(":" + std::string(field.column.name), field.write(record))) {
                return false;
            }
        }
        return true;
    }

    // The next row: true while there is one; `failed()` tells an error from
    // the end.
    bool next_row();
    [[nodiscard]] bool failed() const { return failed_; }
    // Runs a statement that returns no rows; false when it failed.
    bool run();
    // Ready for new values.
    void reset();

    // What went wrong last, naming the statement: SQLite's words, or a
    // parameter or a value of a column that is not there or not what the
    // schema holds.
    [[nodiscard]] StoreError error() const;
    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& sql() const { return sql_; }

    // Columns count from 0.
    [[nodiscard]] ColumnValue value(int column) const;
    // Reads `record` from the columns from `first` on, as the fields are
    // ordered; false, with error() naming the column, for a value that is
    // not what the schema holds.
    template <typename Record>
    bool read(Record& record, std::span<const Field<Record>> fields, int first)
    {
        problem_ = read_fields(record, fields, first, [&](int at) { return value(at); }).value_or(std::string());
        return problem_.empty();
    }
    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::vector<std::uint8_t> blob(int column) const;

private:
    SqliteDatabase& db_;
    std::string sql_;
    std::string name_;
    sqlite3_stmt* statement_ = nullptr;
    bool failed_ = false;
    std::string problem_;  // a failure of this program's, not SQLite's
};

// BEGIN IMMEDIATE: the write lock is taken at once (waiting the busy time),
// so that two writers never meet half-way. A transaction not committed is
// rolled back when it goes.
class Transaction {
public:
    explicit Transaction(SqliteDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    [[nodiscard]] bool begun() const { return begun_; }
    bool commit();

private:
    SqliteDatabase& db_;
    bool begun_ = false;
};

// A plain BEGIN for reads: the statements of one command see one state of
// the file and take its locks once, not once a statement, and the pages
// they read stay in the connection's cache from one to the next. Ended
// when it goes.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SqliteDatabase& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SqliteDatabase& db_;
    bool begun_ = false;
};

}  // namespace box
