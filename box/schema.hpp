// The catalogue's schema, in one place: its version (SQLite's
// user_version), the file's mark (application_id) and the ordered steps
// that bring a file from each version to the next, each in a transaction
// of its own. A file of a newer version than the last step is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "box/sqlite_database.hpp"

namespace box {

// "TgBx": what tells a catalogue from another program's SQLite file.
inline constexpr std::int64_t catalogue_application_id = 0x54674278;

struct UpgradeStep {
    int to_version;
    const char* what;  // one line: what the step adds
    bool (*apply)(SqliteDatabase& db);
};

[[nodiscard]] std::span<const UpgradeStep> upgrade_steps();
[[nodiscard]] int current_schema_version();

// Brings the database up to `version` (at most the current one), each step
// in its own transaction; the error, if any. A step that another program
// made meanwhile is not made again.
[[nodiscard]] std::optional<StoreError> upgrade_to(SqliteDatabase& db, int version);

// A PRAGMA's number, or nothing when the read failed.
[[nodiscard]] std::optional<std::int64_t> pragma_number(SqliteDatabase& db, const char* pragma);

}  // namespace box
