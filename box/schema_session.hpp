// What the catalogue's schema steps need of a database, so that the one
// list of steps in schema.cpp builds the SQLite file and the PostgreSQL
// database alike: statements without values, the rows of a query, a
// statement with bound values, the version kept in the database, and the
// transaction that holds an upgrade. Each store has its side of it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "box/store_error.hpp"

namespace box {

// The few places where the two databases spell the schema differently.
struct SchemaDialect {
    std::string_view name;
    std::string_view disk_number;    // the column that the database numbers disks in
    std::string_view key_text;       // text that compares byte by byte (ranges of the search keys)
    std::string_view bytes;          // the printer bytes of a label
    std::string_view without_rowid;  // the end of a table keyed by its primary key alone
    bool keys_in_trigrams;           // the search keys in an FTS5 table of trigrams, not in indexes
};

[[nodiscard]] const SchemaDialect& sqlite_dialect();
[[nodiscard]] const SchemaDialect& postgresql_dialect();

// `sql` with each {disk_number}, {key_text}, {bytes} and {without_rowid}
// spelled as `dialect` spells it.
[[nodiscard]] std::string spelled(std::string_view sql, const SchemaDialect& dialect);

class SchemaSession {
public:
    virtual ~SchemaSession() = default;
    [[nodiscard]] virtual const SchemaDialect& dialect() const = 0;
    // Statements that take no values.
    virtual bool exec(const std::string& sql) = 0;
    // Each row of a query that takes no values, its first `columns` columns
    // as text; `take` returns false to stop with a failure.
    virtual bool each_row(const std::string& sql, int columns,
                          const std::function<bool(std::span<const std::string>)>& take) = 0;
    // One statement with values bound to $1, $2, ... in the order written.
    virtual bool run(const std::string& sql, std::span<const std::string> values) = 0;
    // The schema version the database holds (0 for an empty one).
    [[nodiscard]] virtual std::optional<int> version() = 0;
    virtual bool set_version(int version) = 0;
    // The transaction an upgrade is made in, taken so that no other program
    // upgrades the same database meanwhile.
    virtual bool begin_upgrade() = 0;
    virtual bool commit() = 0;
    virtual void roll_back() = 0;
    [[nodiscard]] virtual StoreError error() const = 0;
};

}  // namespace box
