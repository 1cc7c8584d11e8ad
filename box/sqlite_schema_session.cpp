// The SQLite side of the schema steps: the version in PRAGMA user_version
// beside the file's mark, the upgrade in a BEGIN IMMEDIATE transaction.
#include <string>
#include <vector>

#include "box/sqlite_schema.hpp"

namespace box {
namespace {

class SqliteSchemaSession final : public SchemaSession {
public:
    explicit SqliteSchemaSession(SqliteDatabase& db) : db_(db) {}

    [[nodiscard]] const SchemaDialect& dialect() const override { return sqlite_dialect(); }

    bool exec(const std::string& sql) override { return db_.exec(sql.c_str()); }

    bool each_row(const std::string& sql, int columns,
                  const std::function<bool(std::span<const std::string>)>& take) override
    {
        Statement rows(db_, sql);
        std::vector<std::string> row;
        while (rows.next_row()) {
            row.clear();
            for (int column = 0; column < columns; ++column) {
                row.push_back(rows.text(column));
            }
            if (!take(row)) {
                return false;
            }
        }
        return rows.prepared() && !rows.failed();
    }

    // SQLite numbers $1, $2, ... in the order they first appear, which is
    // the order the steps write them in.
    bool run(const std::string& sql, std::span<const std::string> values) override
    {
        Statement statement(db_, sql);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!statement.bind(static_cast<int>(i + 1), std::string_view(values[i]))) {
                return false;
            }
        }
        return statement.prepared() && statement.run();
    }

    [[nodiscard]] std::optional<int> version() override
    {
        const auto number = pragma_number(db_, "user_version");
        return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
    }

    bool set_version(int version) override
    {
        // Neither PRAGMA takes a bound value; both numbers are the program's own.
        const std::string sql = "PRAGMA application_id = " + std::to_string(box_application_id) +
                                "; PRAGMA user_version = " + std::to_string(version) + ";";
        return db_.exec(sql.c_str());
    }

    bool begin_upgrade() override { return db_.exec("BEGIN IMMEDIATE"); }
    bool commit() override { return db_.exec("COMMIT"); }
    void roll_back() override { db_.exec("ROLLBACK"); }
    [[nodiscard]] StoreError error() const override { return db_.error(); }

private:
    SqliteDatabase& db_;
};

}  // namespace

std::optional<std::int64_t> pragma_number(SqliteDatabase& db, const char* pragma)
{
    Statement read(db, std::string("PRAGMA ") + pragma);
    if (!read.next_row()) {
        return std::nullopt;
    }
    return read.integer(0);
}

std::optional<StoreError> upgrade_to(SqliteDatabase& db, int version)
{
    SqliteSchemaSession session(db);
    return upgrade_to(session, version);
}

std::optional<StoreError> make_steps_to(SqliteDatabase& db, int version)
{
    SqliteSchemaSession session(db);
    return make_steps_to(session, version);
}

}  // namespace box
