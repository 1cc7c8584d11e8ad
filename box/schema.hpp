// The catalogue's schema, in one place for both stores: its version (kept
// in SQLite's user_version, in a table of its own on a server), the SQLite
// file's mark (application_id) and the ordered steps that bring a database
// from each version to the next, written once with the few words the two
// databases spell differently in schema_session.hpp. An upgrade is one
// transaction. A database of a newer version than the last step is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "box/schema_session.hpp"
#include "box/sqlite_database.hpp"

namespace box {

// "TgBx": what tells a catalogue from another program's SQLite file.
inline constexpr std::int64_t catalogue_application_id = 0x54674278;

// The columns a disk and an entry are read and written by, in the order
// both stores bind and read them.
inline constexpr const char* disk_columns =
    "number, record_key, program, recorded_at, disk_name, outcome, error_number, error_detail, source_kind, "
    "source_path, source_size, source_sha256, volume_label, volume_serial, bytes_free, entry_count, station";
inline constexpr const char* entry_columns = "name, ext, size, date, time, attributes";

struct UpgradeStep {
    int to_version;
    const char* what;  // one line: what the step adds
    bool (*apply)(SchemaSession& db);
};

[[nodiscard]] std::span<const UpgradeStep> upgrade_steps();
[[nodiscard]] int current_schema_version();

// Brings the database up to `version` (at most the current one) in one
// transaction; the error, if any. Steps that another program made
// meanwhile are not made again.
[[nodiscard]] std::optional<StoreError> upgrade_to(SchemaSession& db, int version);

// The same for an SQLite file (sqlite_schema_session.cpp).
[[nodiscard]] std::optional<StoreError> upgrade_to(SqliteDatabase& db, int version);

// The steps alone, in a write transaction the caller holds, commits or
// rolls back: for a store that checks the file and makes its tables in one
// transaction.
[[nodiscard]] std::optional<StoreError> make_steps_to(SchemaSession& db, int version);
[[nodiscard]] std::optional<StoreError> make_steps_to(SqliteDatabase& db, int version);

// A PRAGMA's number, or nothing when the read failed.
[[nodiscard]] std::optional<std::int64_t> pragma_number(SqliteDatabase& db, const char* pragma);

}  // namespace box
