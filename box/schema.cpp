#include "box/schema.hpp"

#include <array>
#include <string>

#include "box/search_key.hpp"

namespace box {
namespace {

// Version 1: the disks, their entries and the printer bytes of their labels.
//   disks      one row a disk, numbered by the store in the order recorded;
//              record_key is unique, so a record sent twice is kept once
//   entries    one row a root entry, keyed by disk and catalogue position
//              (no rowid: the key is the order they are read in)
//   labels     the label bytes of a labelled disk, apart from the disks so
//              that a list or a find never reads them
bool create_first_tables(SqliteDatabase& db)
{
    return db.exec(R"(
CREATE TABLE disks (
    number        INTEGER PRIMARY KEY,
    record_key    TEXT NOT NULL UNIQUE,
    program       TEXT NOT NULL,
    recorded_at   TEXT NOT NULL,
    disk_name     TEXT NOT NULL,
    outcome       TEXT NOT NULL CHECK (outcome IN ('labelled', 'skipped', 'error', 'added')),
    error_number  INTEGER,
    error_detail  TEXT,
    source_kind   TEXT,
    source_path   TEXT,
    source_size   INTEGER,
    source_sha256 TEXT,
    volume_label  TEXT,
    volume_serial INTEGER,
    bytes_free    INTEGER NOT NULL,
    entry_count   INTEGER NOT NULL
);
CREATE TABLE entries (
    disk       INTEGER NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    name       TEXT NOT NULL,
    ext        TEXT NOT NULL,
    size       INTEGER NOT NULL,
    date       INTEGER NOT NULL,
    time       INTEGER NOT NULL,
    attributes INTEGER NOT NULL,
    PRIMARY KEY (disk, position)
) WITHOUT ROWID;
CREATE TABLE labels (
    disk         INTEGER PRIMARY KEY REFERENCES disks (number) ON DELETE CASCADE,
    printer_kind TEXT NOT NULL,
    bytes        BLOB NOT NULL
);
)");
}

// Version 2: the search keys of search_key.hpp and an index on each, so
// that find takes a range of an index for an exact name, a prefix and a
// pattern that starts with a wildcard, instead of reading every entry. The
// entries kept before get their keys here.
bool add_search_keys(SqliteDatabase& db)
{
    if (!db.exec("ALTER TABLE entries ADD COLUMN search_key TEXT NOT NULL DEFAULT '';"
                 "ALTER TABLE entries ADD COLUMN reversed_key TEXT NOT NULL DEFAULT '';")) {
        return false;
    }
    Statement old(db, "SELECT disk, position, name, ext FROM entries");
    Statement keyed(db, "UPDATE entries SET search_key = ?1, reversed_key = ?2 WHERE disk = ?3 AND position = ?4");
    while (old.next_row()) {
        const std::string key = search_key(old.text(2), old.text(3));
        keyed.reset();
        if (!keyed.bind(1, key) || !keyed.bind(2, reversed_key(key)) || !keyed.bind(3, old.integer(0)) ||
            !keyed.bind(4, old.integer(1)) || !keyed.run()) {
            return false;
        }
    }
    return !old.failed() && db.exec("CREATE INDEX entries_by_key ON entries (search_key);"
                                    "CREATE INDEX entries_by_reversed_key ON entries (reversed_key);");
}

// Version 3: the keys in an FTS5 table of trigrams (SQLite 3.34 on)
// instead of the two indexes of version 2. A find of any kind (an exact
// name, a prefix, a leading wildcard, a plain word) is then a look-up of
// the runs of three literal characters in its pattern, and recording a disk
// appends to the trigram index where it touched about a hundred leaves of
// each B-tree, whose pages filled the write-ahead log and brought a
// checkpoint every few disks. case_sensitive: the keys are upper-cased
// already, and GLOB takes the index only so; detail=none: a find asks only
// which keys hold the trigrams, and GLOB then checks their order.
bool move_keys_to_trigrams(SqliteDatabase& db)
{
    return db.exec(R"(
CREATE VIRTUAL TABLE entry_keys USING fts5 (
    key, disk UNINDEXED, position UNINDEXED,
    tokenize = 'trigram case_sensitive 1', detail = none
);
INSERT INTO entry_keys (key, disk, position) SELECT search_key, disk, position FROM entries ORDER BY disk, position;
DROP INDEX entries_by_key;
DROP INDEX entries_by_reversed_key;
ALTER TABLE entries DROP COLUMN search_key;
ALTER TABLE entries DROP COLUMN reversed_key;
)");
}

constexpr std::array steps{
    UpgradeStep{1, "the disks, their entries and their labels", create_first_tables},
    UpgradeStep{2, "the search keys of the entries and their indexes", add_search_keys},
    UpgradeStep{3, "the search keys in a table of trigrams", move_keys_to_trigrams},
};

bool set_version(SqliteDatabase& db, int version)
{
    // Neither PRAGMA takes a bound value; both numbers are the program's own.
    const std::string sql = "PRAGMA application_id = " + std::to_string(catalogue_application_id) +
                            "; PRAGMA user_version = " + std::to_string(version) + ";";
    return db.exec(sql.c_str());
}

}  // namespace

std::span<const UpgradeStep> upgrade_steps()
{
    return steps;
}

int current_schema_version()
{
    return steps.back().to_version;
}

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
    for (const auto& step : steps) {
        if (step.to_version > version) {
            break;
        }
        Transaction transaction(db);
        if (!transaction.begun()) {
            return db.error();
        }
        const auto now = pragma_number(db, "user_version");
        if (!now) {
            return db.error();
        }
        if (*now >= step.to_version) {
            continue;  // made by another program meanwhile, or before
        }
        if (!step.apply(db) || !set_version(db, step.to_version) || !transaction.commit()) {
            return db.error();
        }
    }
    return std::nullopt;
}

}  // namespace box
