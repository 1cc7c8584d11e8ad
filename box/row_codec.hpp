// The columns of the catalogue's disks and entries, written once for both
// stores: each column's name, its type, whether the schema lets it be NULL,
// and whether it holds the host's bytes in the form of stored_text.hpp,
// with the field of the record it is read into and written from. The
// SQLite store builds its statements from these columns and binds each
// value by the column's name (the many rows of a tree and of the archive
// members by their places, in the table's order); the PostgreSQL store
// builds $1..$n in the table's order and sends the values in the same
// order; both read a row
// back through read_fields(), which says which column holds a value that
// is not what the schema holds. A new column is one line of the table
// (row_codec.cpp) and a step of the schema (schema.cpp).
//
// Each table's key columns (the disk's number, an entry's disk and
// position) and what only one store keeps (the search keys) are the
// store's own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "box/disk_record.hpp"

namespace box {

enum class ColumnType { text, integer };

// A value as a column holds it: NULL, a number or text. A store reads a
// column into the kind it holds (a server's text as text: read_fields
// reads the number of an integer column from it).
using ColumnValue = std::variant<std::monostate, std::int64_t, std::string>;

struct Column {
    std::string_view name;
    ColumnType type;
    bool nullable;    // the schema lets it be NULL
    bool host_bytes;  // the host's bytes in their stored form (stored_text.hpp)
};

template <typename Record>
struct Field {
    Column column;
    // The record's value as the column keeps it (host bytes in their stored form).
    ColumnValue (*write)(const Record& record);
    // The column's value, of the column's type, into the record; why not
    // when the field cannot hold it ("holds 300, out of range").
    std::optional<std::string> (*read)(Record& record, const ColumnValue& value);
};

[[nodiscard]] std::span<const Field<DiskRecord>> disk_fields();
[[nodiscard]] std::span<const Field<DiskEntry>> entry_fields();
[[nodiscard]] std::span<const Field<TreeFile>> tree_fields();
// The columns of the disks that say what its tree holds (tree_scope,
// tree_notes, description): what a new reading of the tree replaces, in
// the table's order.
[[nodiscard]] std::span<const Field<DiskRecord>> disk_tree_fields();
[[nodiscard]] std::span<const Field<ArchiveMember>> member_fields();

// The columns' names joined by ", ", each after `prefix`: "d." for a
// table's alias, ":" for SQLite's parameters of the same names.
template <typename Record>
[[nodiscard]] std::string column_names(std::span<const Field<Record>> fields, std::string_view prefix = {})
{
    std::string names;
    for (const auto& field : fields) {
        names += (names.empty() ? "" : ", ") + std::string(prefix) + std::string(field.column.name);
    }
    return names;
}

// A column's value as the schema holds it: a number for an integer column
// (read from text, as a server gives it), text for a text column, NULL only
// where the schema allows; or why it is not ("column size holds 'big', not
// a number").
[[nodiscard]] std::variant<ColumnValue, std::string> checked_value(const Column& column, ColumnValue value);

// Reads `record` from a row whose columns from `first` on are the fields'
// in order; `value(at)` gives the value of the row's column `at` as the
// store holds it. Nothing, or why a column could not be read.
template <typename Record, typename ValueAt>
[[nodiscard]] std::optional<std::string> read_fields(Record& record, std::span<const Field<Record>> fields, int first,
                                                     const ValueAt& value)
{
    int at = first;
    for (const auto& field : fields) {
        auto checked = checked_value(field.column, value(at++));
        if (auto* problem = std::get_if<std::string>(&checked)) {
            return std::move(*problem);
        }
        if (auto problem = field.read(record, std::get<ColumnValue>(checked))) {
            return "column " + std::string(field.column.name) + " " + *problem;
        }
    }
    return std::nullopt;
}

// The disk number that `which` names when it is all digits (and short
// enough for one), for the stores' disks_called.
[[nodiscard]] std::optional<std::int64_t> disk_number_in(std::string_view which);

// What names a statement in an error: `name` when given, else the SQL's
// first words.
[[nodiscard]] std::string statement_name(std::string_view sql, std::string_view name = {});

}  // namespace box
