#include "box/schema.hpp"

#include <array>
#include <string>

#include "box/search_key.hpp"

namespace box {
namespace {

struct UpgradeStep {
    int to_version;
    bool (*apply)(SchemaSession& db);
};

// Version 1: the disks, their entries and the printer bytes of their labels.
//   disks      one row a disk, numbered by the store in the order recorded;
//              record_key is unique, so a record sent twice is kept once
//   entries    one row a root entry, keyed by disk and place in the listing
//              (no rowid: the key is the order they are read in)
//   labels     the label bytes of a labelled disk, apart from the disks so
//              that a list or a find never reads them
bool create_first_tables(SchemaSession& db)
{
    return db.exec(spelled(R"(
CREATE TABLE disks (
    number        {disk_number},
    record_key    TEXT NOT NULL UNIQUE,
    program       TEXT NOT NULL,
    recorded_at   TEXT NOT NULL,
    disk_name     TEXT NOT NULL,
    outcome       TEXT NOT NULL CHECK (outcome IN ('labelled', 'skipped', 'error', 'added')),
    error_number  INTEGER,
    error_detail  TEXT,
    source_kind   TEXT,
    source_path   TEXT,
    source_size   BIGINT,
    source_sha256 TEXT,
    volume_label  TEXT,
    volume_serial BIGINT,
    bytes_free    BIGINT NOT NULL,
    entry_count   INTEGER NOT NULL
);
CREATE TABLE entries (
    disk       BIGINT NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    name       TEXT NOT NULL,
    ext        TEXT NOT NULL,
    size       BIGINT NOT NULL,
    date       INTEGER NOT NULL,
    time       INTEGER NOT NULL,
    attributes INTEGER NOT NULL,
    PRIMARY KEY (disk, position)
){without_rowid};
CREATE TABLE labels (
    disk         BIGINT PRIMARY KEY REFERENCES disks (number) ON DELETE CASCADE,
    printer_kind TEXT NOT NULL,
    bytes        {bytes} NOT NULL
);
)",
                           db.dialect()));
}

// Version 2: the search keys of search_key.hpp and an index on each, so
// that find takes a range of an index for an exact name, a prefix and a
// pattern that starts with a wildcard, instead of reading every entry. The
// entries kept before get their keys here.
bool add_search_keys(SchemaSession& db)
{
    if (!db.exec(spelled("ALTER TABLE entries ADD COLUMN search_key {key_text} NOT NULL DEFAULT '';"
                         "ALTER TABLE entries ADD COLUMN reversed_key {key_text} NOT NULL DEFAULT '';",
                         db.dialect()))) {
        return false;
    }
    const bool keyed =
        db.each_row("SELECT disk, position, name, ext FROM entries", 4, [&](std::span<const std::string> row) {
            const std::string key = search_key(row[2], row[3]);
            const std::array<std::string, 4> values{key, reversed_key(key), row[0], row[1]};
            return db.run("UPDATE entries SET search_key = $1, reversed_key = $2 WHERE disk = $3 AND position = $4",
                          values);
        });
    return keyed && db.exec(
                        "CREATE INDEX entries_by_key ON entries (search_key);"
                        "CREATE INDEX entries_by_reversed_key ON entries (reversed_key);");
}

// Version 3: on SQLite the keys in an FTS5 table of trigrams (SQLite 3.34
// on) instead of the two indexes of version 2. A find of any kind (an exact
// name, a prefix, a leading wildcard, a plain word) is then a look-up of
// the runs of three literal characters in its pattern, and recording a disk
// appends to the trigram index where it touched about a hundred leaves of
// each B-tree, whose pages filled the write-ahead log and brought a
// checkpoint every few disks. case_sensitive: the keys are upper-cased
// already, and GLOB takes the index only so; detail=none: a find asks only
// which keys hold the trigrams, and GLOB then checks their order. A server
// keeps the indexes of version 2, which its LIKE on C-collated keys takes
// for all three kinds of pattern, and writes them without a checkpoint of
// its own in the way.
bool move_keys_to_trigrams(SchemaSession& db)
{
    if (!db.dialect().keys_in_trigrams) {
        return true;
    }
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

// Version 4: the station that made each record (its host name, or the name
// given to it), so that a catalogue several stations record into tells
// their disks apart; the disks kept before have none.
bool add_station(SchemaSession& db)
{
    return db.exec("ALTER TABLE disks ADD COLUMN station TEXT NOT NULL DEFAULT '';");
}

// Version 5: the whole tree of a disk, every file and folder below the
// root as well, and the members of the archives on it.
//   disks.tree_scope   NULL for a disk recorded before (its root entries
//                      alone, in entries, until it is read again), 'root'
//                      for the root alone, 'whole' for the whole tree
//   disks.tree_notes   what could not be read of the tree, one line each
//   tree_entries       one row an entry, the root's first, keyed by disk and
//                      place in the walk; sha256 of a file's bytes
//   archive_members    one row a member of an archive in the tree
// Their search keys as version 3 keeps the entries': on SQLite in a table
// of trigrams of their own, on a server in two indexed columns.
bool add_trees(SchemaSession& db)
{
    if (!db.exec(spelled(R"(
ALTER TABLE disks ADD COLUMN tree_scope TEXT CHECK (tree_scope IN ('root', 'whole'));
ALTER TABLE disks ADD COLUMN tree_notes TEXT;
CREATE TABLE tree_entries (
    disk       BIGINT NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    path       TEXT NOT NULL,
    size       BIGINT NOT NULL,
    date       INTEGER NOT NULL,
    time       INTEGER NOT NULL,
    attributes INTEGER NOT NULL,
    sha256     TEXT,
    PRIMARY KEY (disk, position)
){without_rowid};
CREATE TABLE archive_members (
    disk          BIGINT NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    position      INTEGER NOT NULL,
    archive_path  TEXT NOT NULL,
    path          TEXT NOT NULL,
    size          BIGINT NOT NULL,
    date          INTEGER NOT NULL,
    time          INTEGER NOT NULL,
    folder        INTEGER NOT NULL,
    inner_archive INTEGER NOT NULL,
    PRIMARY KEY (disk, position)
){without_rowid};
)",
                         db.dialect()))) {
        return false;
    }
    if (db.dialect().keys_in_trigrams) {
        return db.exec(R"(
CREATE VIRTUAL TABLE tree_keys USING fts5 (
    key, disk UNINDEXED, position UNINDEXED,
    tokenize = 'trigram case_sensitive 1', detail = none
);
)");
    }
    return db.exec(
        spelled("ALTER TABLE tree_entries ADD COLUMN search_key {key_text} NOT NULL DEFAULT '';"
                "ALTER TABLE tree_entries ADD COLUMN reversed_key {key_text} NOT NULL DEFAULT '';"
                "CREATE INDEX tree_entries_by_key ON tree_entries (search_key);"
                "CREATE INDEX tree_entries_by_reversed_key ON tree_entries (reversed_key);",
                db.dialect()));
}

// Version 6: indexes for finding the copies of a disk: the records of one
// image (by its SHA-256) and the files that several disks hold (by the
// SHA-256 of their bytes), so that a store groups them by an index.
bool index_copies(SchemaSession& db)
{
    return db.exec(
        "CREATE INDEX disks_by_source_sha256 ON disks (source_sha256);"
        "CREATE INDEX tree_entries_by_sha256 ON tree_entries (sha256);");
}

constexpr std::array steps{
    UpgradeStep{1, create_first_tables}, UpgradeStep{2, add_search_keys}, UpgradeStep{3, move_keys_to_trigrams},
    UpgradeStep{4, add_station},         UpgradeStep{5, add_trees},       UpgradeStep{6, index_copies},
};

// How each database spells the few things they spell differently.
constexpr SchemaDialect sqlite_spelling{"SQLite", "INTEGER PRIMARY KEY", "TEXT", "BLOB", " WITHOUT ROWID", true};
constexpr SchemaDialect postgresql_spelling{
    "PostgreSQL", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY", "TEXT COLLATE \"C\"", "BYTEA", "", false};

struct Spelling {
    std::string_view mark;
    std::string_view SchemaDialect::*word;
};

constexpr std::array spellings{
    Spelling{"{disk_number}", &SchemaDialect::disk_number},
    Spelling{"{key_text}", &SchemaDialect::key_text},
    Spelling{"{bytes}", &SchemaDialect::bytes},
    Spelling{"{without_rowid}", &SchemaDialect::without_rowid},
};

}  // namespace

const SchemaDialect& sqlite_dialect()
{
    return sqlite_spelling;
}

const SchemaDialect& postgresql_dialect()
{
    return postgresql_spelling;
}

std::string spelled(std::string_view sql, const SchemaDialect& dialect)
{
    std::string text(sql);
    for (const auto& spelling : spellings) {
        for (auto at = text.find(spelling.mark); at != std::string::npos;
             at = text.find(spelling.mark, at + (dialect.*spelling.word).size())) {
            text.replace(at, spelling.mark.size(), dialect.*spelling.word);
        }
    }
    return text;
}

int current_schema_version()
{
    return steps.back().to_version;
}

namespace {

// The steps from the version the database holds up to `version`; `changed`
// tells whether any was made.
std::optional<StoreError> steps_to(SchemaSession& db, int version, bool& changed)
{
    changed = false;
    const auto now = db.version();
    if (!now) {
        return db.error();
    }
    for (const auto& step : steps) {
        if (step.to_version <= *now || step.to_version > version) {
            continue;  // made before, or by another program meanwhile
        }
        if (!step.apply(db) || !db.set_version(step.to_version)) {
            return db.error();
        }
        changed = true;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StoreError> make_steps_to(SchemaSession& db, int version)
{
    bool changed = false;
    return steps_to(db, version, changed);
}

std::optional<StoreError> upgrade_to(SchemaSession& db, int version)
{
    if (!db.begin_upgrade()) {
        return db.error();
    }
    bool changed = false;
    if (auto problem = steps_to(db, version, changed)) {
        db.roll_back();
        return problem;
    }
    if (!changed) {
        db.roll_back();
        return std::nullopt;
    }
    if (!db.commit()) {
        const StoreError said = db.error();
        db.roll_back();
        return said;
    }
    return std::nullopt;
}

}  // namespace box
