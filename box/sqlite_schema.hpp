// The schema steps of schema.hpp on an SQLite file: the version in PRAGMA
// user_version beside the file's mark, an upgrade in a BEGIN IMMEDIATE
// transaction (sqlite_schema_session.cpp).
#pragma once

#include <cstdint>
#include <optional>

#include "box/schema.hpp"
#include "box/sqlite_database.hpp"

namespace box {

[[nodiscard]] std::optional<StoreError> upgrade_to(SqliteDatabase& db, int version);
[[nodiscard]] std::optional<StoreError> make_steps_to(SqliteDatabase& db, int version);

// A PRAGMA's number, or nothing when the read failed.
[[nodiscard]] std::optional<std::int64_t> pragma_number(SqliteDatabase& db, const char* pragma);

}  // namespace box
