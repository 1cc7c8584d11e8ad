// The catalogue's schema, in one place for both stores: its version (kept
// in SQLite's user_version, in a table of its own on a server), the SQLite
// file's mark (application_id) and the ordered steps that bring a database
// from each version to the next, written once with the few words the two
// databases spell differently in schema_session.hpp. An upgrade is one
// transaction. A database of a newer version than the last step is refused.
// Each store's side of the steps is in its own files (sqlite_schema.hpp,
// pg_opening.cpp); the columns the stores read and write are row_codec.hpp's.
#pragma once

#include <cstdint>
#include <optional>

#include "box/schema_session.hpp"

namespace box {

// "TgBx": what tells a catalogue from another program's SQLite file.
inline constexpr std::int64_t box_application_id = 0x54674278;

[[nodiscard]] int current_schema_version();

// On SQLite, the rowid of a key in a table of trigrams (entry_keys,
// tree_keys, member_keys) from version 8 on: its disk's number times this,
// plus its place, so that the table gives the keys a find matched in the
// order of the disks and of their entries, with nothing to sort.
inline constexpr std::int64_t keys_a_disk = std::int64_t{1} << 32;

// Brings the database up to `version` (at most the current one) in one
// transaction; the error, if any. Steps that another program made
// meanwhile are not made again.
[[nodiscard]] std::optional<StoreError> upgrade_to(SchemaSession& db, int version);

// The steps alone, in a write transaction the caller holds, commits or
// rolls back: for a store that checks the file and makes its tables in one
// transaction.
[[nodiscard]] std::optional<StoreError> make_steps_to(SchemaSession& db, int version);

}  // namespace box
