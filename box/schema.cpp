#include "box/schema.hpp"

#include <array>
#include <string>
#include <vector>

#include "box/cp437_text.hpp"
#include "box/search_key.hpp"
#include "box/stored_text.hpp"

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

// Version 6: the disk's own description (its FILE_ID.DIZ or DESC.SDI as
// text), NULL for a disk recorded before or read without its tree.
bool add_description(SchemaSession& db)
{
    return db.exec("ALTER TABLE disks ADD COLUMN description TEXT;");
}

// Version 7: where each disk sits, its note and tags, its changes.
//   disks.box, disks.slot  the box it sits in and its slot there, from 1;
//                          a unique index, so that two stations filling
//                          one box never give one slot twice
//   disks.note             a note of the user's, a plain column that a
//                          search of the disks' words reads with the rest
//   disks.printed_name     the name its label was printed with, kept when
//                          it is first renamed (the label bytes stay)
//   disk_tags              one row a tag of a disk, indexed by tag
//   disk_changes           one row a change made to a disk after it was
//                          recorded: when, by which station, what
bool add_places_notes_and_tags(SchemaSession& db)
{
    return db.exec(spelled(R"(
ALTER TABLE disks ADD COLUMN box TEXT;
ALTER TABLE disks ADD COLUMN slot INTEGER;
ALTER TABLE disks ADD COLUMN note TEXT;
ALTER TABLE disks ADD COLUMN printed_name TEXT;
CREATE UNIQUE INDEX disks_by_place ON disks (box, slot);
CREATE TABLE disk_tags (
    disk BIGINT NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    tag  TEXT NOT NULL,
    PRIMARY KEY (disk, tag)
){without_rowid};
CREATE INDEX disk_tags_by_tag ON disk_tags (tag);
CREATE TABLE disk_changes (
    disk       BIGINT NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    changed_at TEXT NOT NULL,
    station    TEXT NOT NULL,
    change     TEXT NOT NULL,
    PRIMARY KEY (disk, position)
){without_rowid};
)",
                           db.dialect()));
}

// The keys of version 5 and before upper-cased the ASCII letters alone: a
// key that holds a small letter of code page 437 folds it now. Few do (DOS
// writes its names in capitals), so each is found by those letters and
// rewritten; on SQLite by the row of its table of trigrams, on a server by
// its entry's key columns. The letters: each glyph of the code page's upper
// half that folded() changes.
std::string small_letters()
{
    std::string letters;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string glyph = text_from_cp437(std::string(1, static_cast<char>(byte)));
        if (folded_text(glyph) != glyph) {
            letters += glyph;
        }
    }
    return letters;
}

// `select` gives each key and the columns that name its row, `update`
// takes the folded key (and its reversed form, `reversed`) and those columns.
bool fold_old_keys(SchemaSession& db, const std::string& select, int columns, const std::string& update, bool reversed)
{
    std::vector<std::vector<std::string>> rows;
    const bool read = db.each_row(select, columns, [&](std::span<const std::string> row) {
        rows.emplace_back(row.begin(), row.end());
        return true;
    });
    if (!read) {
        return false;
    }
    for (auto& row : rows) {
        const std::string folded = folded_text(row[0]);
        std::vector<std::string> values{folded};
        if (reversed) {
            values.push_back(reversed_key(folded));
        }
        values.insert(values.end(), row.begin() + 1, row.end());
        if (!db.run(update, values)) {
            return false;
        }
    }
    return true;
}

std::string any_small_letter(const std::string& column, bool glob)
{
    if (glob) {
        return column + " GLOB '*[" + small_letters() + "]*'";
    }
    std::string condition;
    for (const char32_t c : code_points(small_letters())) {
        std::string letter;
        append_utf8(letter, c);
        condition.append(condition.empty() ? "" : " OR ").append(column).append(" LIKE '%").append(letter).append("%'");
    }
    return "(" + condition + ")";
}

// Version 8: the keys fold the letters of code page 437 that it holds in
// both cases (search_key.hpp), and the members of the archives get search
// keys of their own, by the last name of their path, as the tree's entries
// have them: on SQLite in the table of trigrams member_keys, on a server in
// two indexed columns. On SQLite each key's rowid is made of its disk and
// place (keys_a_disk), the tables of versions 3 and 5 made again so. On a
// server that has the extension pg_trgm and lets this user create it, the
// key columns of entries, tree_entries and archive_members get trigram
// indexes (GIN), which a plain word's LIKE '%WORD%' takes; where it may
// not, the step goes on without them (in a savepoint, so that the refusal
// does not end the upgrade), and such a find reads every key.
bool fold_keys_and_key_members(SchemaSession& db)
{
    if (db.dialect().keys_in_trigrams) {
        const std::string rowid = "disk * " + std::to_string(keys_a_disk) + " + position";
        const std::string trigrams =
            " USING fts5 (key, disk UNINDEXED, position UNINDEXED, tokenize = 'trigram case_sensitive 1', "
            "detail = none);";
        for (const std::string table : {"entry_keys", "tree_keys"}) {
            // The keys again, at the rowids of their places.
            std::string again = "CREATE VIRTUAL TABLE " + table + "_in_order";
            again.append(trigrams)
                .append("INSERT INTO ")
                .append(table)
                .append("_in_order (rowid, key, disk, position) SELECT ");
            again.append(rowid)
                .append(", key, disk, position FROM ")
                .append(table)
                .append(" ORDER BY disk, position; DROP TABLE ");
            again.append(table)
                .append("; ALTER TABLE ")
                .append(table)
                .append("_in_order RENAME TO ")
                .append(table)
                .append(";");
            if (!db.exec(again)) {
                return false;
            }
            if (!fold_old_keys(db, "SELECT key, rowid FROM " + table + " WHERE " + any_small_letter("key", true), 2,
                               "UPDATE " + table + " SET key = $1 WHERE rowid = CAST($2 AS INTEGER)", false)) {
                return false;
            }
        }
        if (!db.exec("CREATE VIRTUAL TABLE member_keys" + trigrams)) {
            return false;
        }
        return db.each_row(
            "SELECT disk, position, path FROM archive_members ORDER BY disk, position", 3,
            [&](std::span<const std::string> row) {
                // $1, $2 and $3 in the order written: SQLite numbers them so.
                const std::array<std::string, 3> values{row[0], row[1], member_search_key(original_bytes(row[2]))};
                const std::string disk = "CAST($1 AS INTEGER)";
                const std::string place = "CAST($2 AS INTEGER)";
                return db.run("INSERT INTO member_keys (rowid, key, disk, position) VALUES (" + disk + " * " +
                                  std::to_string(keys_a_disk) + " + " + place + ", $3, " + disk + ", " + place + ")",
                              values);
            });
    }
    for (const std::string table : {"entries", "tree_entries"}) {
        if (!fold_old_keys(
                db,
                "SELECT search_key, disk, position FROM " + table + " WHERE " + any_small_letter("search_key", false),
                3,
                "UPDATE " + table +
                    " SET search_key = $1, reversed_key = $2 WHERE disk = $3::bigint AND position = "
                    "$4::integer",
                true)) {
            return false;
        }
    }
    if (!db.exec(spelled("ALTER TABLE archive_members ADD COLUMN search_key {key_text} NOT NULL DEFAULT '';"
                         "ALTER TABLE archive_members ADD COLUMN reversed_key {key_text} NOT NULL DEFAULT '';",
                         db.dialect()))) {
        return false;
    }
    const bool keyed =
        db.each_row("SELECT disk, position, path FROM archive_members", 3, [&](std::span<const std::string> row) {
            const std::string key = member_search_key(original_bytes(row[2]));
            const std::array<std::string, 4> values{key, reversed_key(key), row[0], row[1]};
            return db.run(
                "UPDATE archive_members SET search_key = $1, reversed_key = $2 "
                "WHERE disk = $3::bigint AND position = $4::integer",
                values);
        });
    if (!keyed || !db.exec("CREATE INDEX archive_members_by_key ON archive_members (search_key);"
                           "CREATE INDEX archive_members_by_reversed_key ON archive_members (reversed_key);")) {
        return false;
    }
    if (!db.exec("SAVEPOINT trigrams")) {
        return false;
    }
    const bool indexed = db.exec(
        "CREATE EXTENSION IF NOT EXISTS pg_trgm;"
        "CREATE INDEX entries_by_trigrams ON entries USING gin (search_key gin_trgm_ops);"
        "CREATE INDEX tree_entries_by_trigrams ON tree_entries USING gin (search_key gin_trgm_ops);"
        "CREATE INDEX archive_members_by_trigrams ON archive_members USING gin (search_key gin_trgm_ops);");
    return db.exec(indexed ? "RELEASE SAVEPOINT trigrams" : "ROLLBACK TO SAVEPOINT trigrams");
}

// Version 9: indexes for finding the copies of a disk: the records of one
// image (by its SHA-256) and the files that several disks hold (by the
// SHA-256 of their bytes), so that a store groups them by an index.
bool index_copies(SchemaSession& db)
{
    return db.exec(
        "CREATE INDEX disks_by_source_sha256 ON disks (source_sha256);"
        "CREATE INDEX tree_entries_by_sha256 ON tree_entries (sha256);");
}

constexpr std::array steps{
    UpgradeStep{1, create_first_tables},
    UpgradeStep{2, add_search_keys},
    UpgradeStep{3, move_keys_to_trigrams},
    UpgradeStep{4, add_station},
    UpgradeStep{5, add_trees},
    UpgradeStep{6, add_description},
    UpgradeStep{7, add_places_notes_and_tags},
    UpgradeStep{8, fold_keys_and_key_members},
    UpgradeStep{9, index_copies},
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
