#include "box/sqlite_store.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <type_traits>

#include "box/row_codec.hpp"

namespace box {
namespace {

// The disk's number and its columns, as a row of the disks begins.
std::string disk_list(std::string_view prefix = {})
{
    return std::string(prefix) + "number, " + column_names(disk_fields(), prefix);
}

// A disk read from a row that holds its number at `first` and its columns after.
bool read_disk(Statement& row, StoredDisk& disk, int first = 0)
{
    disk.number = row.integer(first);
    return row.read(disk.record, disk_fields(), first + 1);
}

// Each entry with its key in the table of trigrams, every value bound by
// its column's name.
std::optional<StoreError> insert_entries(SqliteDatabase& db, std::int64_t number, const std::vector<DiskEntry>& entries)
{
    if (entries.empty()) {
        return std::nullopt;
    }
    Statement insert(db,
                     "INSERT INTO entries (disk, position, " + column_names(entry_fields()) +
                         ") VALUES (:disk, :position, " + column_names(entry_fields(), ":") + ")",
                     "add an entry");
    Statement keyed(db, "INSERT INTO entry_keys (key, disk, position) VALUES (:key, :disk, :position)",
                    "add an entry's key");
    std::int64_t position = 0;
    for (const auto& e : entries) {
        ++position;
        insert.reset();
        keyed.reset();
        if (!insert.bind(":disk", number) || !insert.bind(":position", position) ||
            !insert.bind_fields(entry_fields(), e) || !insert.run()) {
            return insert.error();
        }
        if (!keyed.bind(":key", search_key(e.name, e.ext)) || !keyed.bind(":disk", number) ||
            !keyed.bind(":position", position) || !keyed.run()) {
            return keyed.error();
        }
    }
    return std::nullopt;
}

// The rows of a disk's tree or archive members, each at its place from 1;
// a tree entry with its key in the tree's table of trigrams.
template <typename Row>
std::optional<StoreError> insert_rows(SqliteDatabase& db, std::string_view table, std::int64_t number,
                                      std::span<const Field<Row>> fields, const std::vector<Row>& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    Statement insert(db,
                     "INSERT INTO " + std::string(table) + " (disk, position, " + column_names(fields) +
                         ") VALUES (:disk, :position, " + column_names(fields, ":") + ")",
                     "add a row of " + std::string(table));
    std::optional<Statement> keyed;
    if constexpr (std::is_same_v<Row, TreeFile>) {
        keyed.emplace(db, "INSERT INTO tree_keys (key, disk, position) VALUES (:key, :disk, :position)",
                      "add a tree entry's key");
    }
    std::int64_t position = 0;
    for (const auto& row : rows) {
        ++position;
        insert.reset();
        if (!insert.bind(":disk", number) || !insert.bind(":position", position) || !insert.bind_fields(fields, row) ||
            !insert.run()) {
            return insert.error();
        }
        if constexpr (std::is_same_v<Row, TreeFile>) {
            keyed->reset();
            if (!keyed->bind(":key", path_search_key(row.path)) || !keyed->bind(":disk", number) ||
                !keyed->bind(":position", position) || !keyed->run()) {
                return keyed->error();
            }
        }
    }
    return std::nullopt;
}

// The rows of a disk's tree or archive members, in their order.
template <typename Row>
std::optional<StoreError> read_rows(SqliteDatabase& db, std::string_view table, std::int64_t number,
                                    std::span<const Field<Row>> fields, std::vector<Row>& rows)
{
    Statement read(
        db, "SELECT " + column_names(fields) + " FROM " + std::string(table) + " WHERE disk = ?1 ORDER BY position",
        "read the rows of " + std::string(table));
    if (!read.bind(1, number)) {
        return read.error();
    }
    while (read.next_row()) {
        if (!read.read(rows.emplace_back(), fields, 0)) {
            return read.error();
        }
    }
    if (read.failed()) {
        return read.error();
    }
    return std::nullopt;
}

std::optional<StoreError> insert_label(SqliteDatabase& db, std::int64_t number, const DiskRecord& r)
{
    if (r.label_bytes.empty()) {
        return std::nullopt;
    }
    Statement insert(db, "INSERT INTO labels (disk, printer_kind, bytes) VALUES (?1, ?2, ?3)", "add a label");
    if (!insert.bind(1, number) || !insert.bind(2, std::string_view(r.printer_kind)) ||
        !insert.bind_blob(3, r.label_bytes) || !insert.run()) {
        return insert.error();
    }
    return std::nullopt;
}

// The entries and label of a disk read from the store.
std::optional<StoreError> fill_whole(SqliteDatabase& db, StoredDisk& disk)
{
    Statement entries(db, "SELECT " + column_names(entry_fields()) + " FROM entries WHERE disk = ?1 ORDER BY position",
                      "read a disk's entries");
    if (!entries.bind(1, disk.number)) {
        return entries.error();
    }
    while (entries.next_row()) {
        if (!entries.read(disk.record.entries.emplace_back(), entry_fields(), 0)) {
            return entries.error();
        }
    }
    if (entries.failed()) {
        return entries.error();
    }
    if (auto problem = read_rows(db, "tree_entries", disk.number, tree_fields(), disk.record.tree)) {
        return problem;
    }
    if (auto problem = read_rows(db, "archive_members", disk.number, member_fields(), disk.record.members)) {
        return problem;
    }
    Statement label(db, "SELECT printer_kind, bytes FROM labels WHERE disk = ?1", "read a label");
    if (!label.bind(1, disk.number)) {
        return label.error();
    }
    if (label.next_row()) {
        disk.record.printer_kind = label.text(0);
        disk.record.label_bytes = label.blob(1);
    }
    if (label.failed()) {
        return label.error();
    }
    return std::nullopt;
}

// Whether the table of trigrams answers a GLOB text rightly. SQLite makes
// its query of the runs of literal characters between the wildcards ('*',
// '?' and a bracket, skipped whole), each run of three or more a phrase
// that the key must hold; a phrase of fewer than three characters holds no
// trigram. The SQLite of Debian 12 (3.40) measures a run in bytes, so that
// a run of one or two characters outside ASCII (`üß`, `♪`) becomes such a
// phrase: the find then gives nothing, or stops the program (a '?' after
// such a run). Those patterns are matched row by row instead, as SQLite
// itself matches one without a run of three.
bool trigrams_answer(std::string_view glob)
{
    std::size_t bytes = 0;
    std::size_t characters = 0;
    for (std::size_t at = 0; at <= glob.size(); ++at) {
        const char c = at < glob.size() ? glob[at] : '*';
        if (c == '*' || c == '?' || c == '[') {
            if (bytes >= 3 && characters < 3) {
                return false;
            }
            bytes = 0;
            characters = 0;
            if (c == '[') {
                at = std::min(glob.find(']', at + 2), glob.size());
            }
            continue;
        }
        ++bytes;
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return true;
}

// The entries that match one pattern, each with its disk: the keys that
// the table of trigrams gives for its GLOB text (or, where it cannot answer
// rightly, every key that matches it: the '+' keeps the GLOB from the
// table's index), and for a plain word, those whose name or extension holds
// it (the key holds both, and more: the blanks between).
std::string matching_entries(bool word, bool by_trigrams)
{
    std::string sql = "SELECT e.position, " + column_names(entry_fields(), "e.") + ", " + disk_list("d.") +
                      " FROM entry_keys AS k CROSS JOIN entries AS e ON e.disk = k.disk AND e.position = k.position"
                      " CROSS JOIN disks AS d ON d.number = e.disk WHERE d.tree_scope IS NULL AND " +
                      (by_trigrams ? "k.key" : "+k.key") + " GLOB ?1";
    if (word) {
        sql += " AND (instr(upper(e.name), ?2) > 0 OR instr(upper(e.ext), ?2) > 0)";
    }
    return sql;
}

// The same of the tree entries of the disks that hold a tree; a plain word
// is checked on the last name of the path (path_holds_word).
constexpr int found_entry_first_column_of_tree = 1;

std::string matching_tree_entries(bool by_trigrams)
{
    return "SELECT t.position, " + column_names(tree_fields(), "t.") + ", " + disk_list("d.") +
           " FROM tree_keys AS k CROSS JOIN tree_entries AS t ON t.disk = k.disk AND t.position = k.position"
           " CROSS JOIN disks AS d ON d.number = t.disk WHERE " +
           (by_trigrams ? "k.key" : "+k.key") + " GLOB ?1";
}

int found_tree_disk_first_column()
{
    return found_entry_first_column_of_tree + static_cast<int>(tree_fields().size());
}

// Where the entry's and the disk's columns begin in a row of matching_entries.
constexpr int found_entry_first_column = 1;
int found_disk_first_column()
{
    return found_entry_first_column + static_cast<int>(entry_fields().size());
}

std::string key_glob(const KeyPattern& pattern)
{
    return pattern.kind == KeyPattern::Kind::contains ? "*" + glob_literal(pattern.text) + "*" : pattern.text;
}

}  // namespace

SqliteStore::SqliteStore(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}

std::variant<std::int64_t, StoreError> SqliteStore::add(const DiskRecord& record)
{
    Transaction transaction(*db_);
    if (!transaction.begun()) {
        return db_->error();
    }
    Statement known(*db_, "SELECT number FROM disks WHERE record_key = ?1", "look up a record's key");
    if (!known.bind(1, std::string_view(record.record_key))) {
        return known.error();
    }
    if (known.next_row()) {
        return known.integer(0);
    }
    if (known.failed()) {
        return known.error();
    }
    Statement insert(
        *db_,
        "INSERT INTO disks (" + column_names(disk_fields()) + ") VALUES (" + column_names(disk_fields(), ":") + ")",
        "add a disk");
    if (!insert.bind_fields(disk_fields(), record) || !insert.run()) {
        return insert.error();
    }
    const std::int64_t number = db_->api().last_insert_rowid(db_->handle());
    if (auto problem = insert_entries(*db_, number, record.entries)) {
        return *problem;
    }
    if (auto problem = insert_rows(*db_, "tree_entries", number, tree_fields(), record.tree)) {
        return *problem;
    }
    if (auto problem = insert_rows(*db_, "archive_members", number, member_fields(), record.members)) {
        return *problem;
    }
    if (auto problem = insert_label(*db_, number, record)) {
        return *problem;
    }
    if (!transaction.commit()) {
        return db_->error();
    }
    return number;
}

std::optional<StoreError> SqliteStore::each_disk(bool whole, const std::function<void(const StoredDisk&)>& take)
{
    Statement disks(*db_, "SELECT " + disk_list() + " FROM disks ORDER BY number", "read the disks");
    while (disks.next_row()) {
        StoredDisk disk;
        if (!read_disk(disks, disk)) {
            return disks.error();
        }
        if (whole) {
            if (auto problem = fill_whole(*db_, disk)) {
                return problem;
            }
        }
        take(disk);
    }
    if (disks.failed()) {
        return disks.error();
    }
    return std::nullopt;
}

std::variant<SqliteStore::Removal, StoreError> SqliteStore::remove_if(
    std::int64_t number, const std::function<bool(const StoredDisk&)>& leave)
{
    Transaction transaction(*db_);
    if (!transaction.begun()) {
        return db_->error();
    }
    Statement disk(*db_, "SELECT " + disk_list() + " FROM disks WHERE number = ?1", "read a disk");
    if (!disk.bind(1, number)) {
        return disk.error();
    }
    if (!disk.next_row()) {
        if (disk.failed()) {
            return disk.error();
        }
        return Removal::not_there;
    }
    StoredDisk whole;
    if (!read_disk(disk, whole)) {
        return disk.error();
    }
    if (auto problem = fill_whole(*db_, whole)) {
        return *problem;
    }
    if (!leave(whole)) {
        return transaction.commit() ? Removal::stays : std::variant<Removal, StoreError>(db_->error());
    }
    // The keys of the table of trigrams hold no foreign key; the entries
    // and the label are taken by hand too, before the disk, so that its
    // ON DELETE CASCADE finds nothing left to count in a file whose
    // entries are out of order.
    for (const char* sql : {"DELETE FROM entry_keys WHERE disk = ?1", "DELETE FROM entries WHERE disk = ?1",
                            "DELETE FROM tree_keys WHERE disk = ?1", "DELETE FROM tree_entries WHERE disk = ?1",
                            "DELETE FROM archive_members WHERE disk = ?1", "DELETE FROM labels WHERE disk = ?1",
                            "DELETE FROM disks WHERE number = ?1"}) {
        Statement gone(*db_, sql);
        if (!gone.bind(1, number) || !gone.run()) {
            return gone.error();
        }
    }
    if (!transaction.commit()) {
        return db_->error();
    }
    return Removal::removed;
}

std::variant<std::vector<StoredDisk>, StoreError> SqliteStore::disks_called(std::string_view which)
{
    const auto number = disk_number_in(which);
    Statement disks(*db_,
                    "SELECT " + disk_list() + " FROM disks WHERE " +
                        (number ? "number = ?1" : "disk_name = ?1 COLLATE NOCASE") + " ORDER BY number",
                    "read the disks called");
    if (!(number ? disks.bind(1, *number) : disks.bind(1, which))) {
        return disks.error();
    }
    std::vector<StoredDisk> found;
    while (disks.next_row()) {
        if (!read_disk(disks, found.emplace_back())) {
            return disks.error();
        }
        if (auto problem = fill_whole(*db_, found.back())) {
            return *problem;
        }
    }
    if (disks.failed()) {
        return disks.error();
    }
    return found;
}

std::optional<StoreError> SqliteStore::set_tree(std::int64_t number, const DiskRecord& disk)
{
    Transaction transaction(*db_);
    if (!transaction.begun()) {
        return db_->error();
    }
    Statement update(*db_, "UPDATE disks SET tree_scope = :tree_scope, tree_notes = :tree_notes WHERE number = :number",
                     "replace a disk's tree");
    if (!update.bind(":number", ColumnValue{number}) || !update.bind_fields(disk_tree_fields(), disk) ||
        !update.run()) {
        return update.error();
    }
    for (const char* sql : {"DELETE FROM tree_keys WHERE disk = ?1", "DELETE FROM tree_entries WHERE disk = ?1",
                            "DELETE FROM archive_members WHERE disk = ?1"}) {
        Statement gone(*db_, sql, "replace a disk's tree");
        if (!gone.bind(1, number) || !gone.run()) {
            return gone.error();
        }
    }
    if (auto problem = insert_rows(*db_, "tree_entries", number, tree_fields(), disk.tree)) {
        return problem;
    }
    if (auto problem = insert_rows(*db_, "archive_members", number, member_fields(), disk.members)) {
        return problem;
    }
    if (!transaction.commit()) {
        return db_->error();
    }
    return std::nullopt;
}

std::variant<std::vector<FoundDisk>, StoreError> SqliteStore::find(std::span<const KeyPattern> patterns)
{
    const ReadSnapshot snapshot(*db_);
    std::map<std::int64_t, std::pair<StoredDisk, std::map<int, DiskEntry>>> hits;
    std::map<std::int64_t, std::map<int, TreeFile>> tree_hits;
    for (const auto& pattern : patterns) {
        const bool word = pattern.kind == KeyPattern::Kind::contains;
        const std::string glob = key_glob(pattern);
        Statement matching(*db_, matching_entries(word, trigrams_answer(glob)), "find entries");
        if (!matching.bind(1, std::string_view(glob)) || (word && !matching.bind(2, std::string_view(pattern.text)))) {
            return matching.error();
        }
        while (matching.next_row()) {
            auto [hit, first] = hits.try_emplace(matching.integer(found_disk_first_column()));
            if (first && !read_disk(matching, hit->second.first, found_disk_first_column())) {
                return matching.error();
            }
            DiskEntry entry;
            if (!matching.read(entry, entry_fields(), found_entry_first_column)) {
                return matching.error();
            }
            hit->second.second.emplace(static_cast<int>(matching.integer(0)), std::move(entry));
        }
        if (matching.failed()) {
            return matching.error();
        }
        Statement in_trees(*db_, matching_tree_entries(trigrams_answer(glob)), "find tree entries");
        if (!in_trees.bind(1, std::string_view(glob))) {
            return in_trees.error();
        }
        while (in_trees.next_row()) {
            TreeFile file;
            if (!in_trees.read(file, tree_fields(), found_entry_first_column_of_tree)) {
                return in_trees.error();
            }
            if (word && !path_holds_word(file.path, pattern.text)) {
                continue;
            }
            const std::int64_t number = in_trees.integer(found_tree_disk_first_column());
            auto [hit, first] = hits.try_emplace(number);
            if (first && !read_disk(in_trees, hit->second.first, found_tree_disk_first_column())) {
                return in_trees.error();
            }
            tree_hits[number].emplace(static_cast<int>(in_trees.integer(0)), std::move(file));
        }
        if (in_trees.failed()) {
            return in_trees.error();
        }
    }
    std::vector<FoundDisk> found;
    found.reserve(hits.size());
    for (auto& [number, hit] : hits) {
        FoundDisk one{std::move(hit.first), {}, {}};
        for (auto& [position, entry] : hit.second) {
            one.matches.emplace_back(position, std::move(entry));
        }
        for (auto& [position, file] : tree_hits[number]) {
            one.tree_matches.emplace_back(position, std::move(file));
        }
        found.push_back(std::move(one));
    }
    return found;
}

}  // namespace box

namespace box {
namespace {

// The groups of alike disks, each a row of one column: the numbers of its
// disks, joined by commas (see disk_copies.hpp for the bases).
struct AlikeQuery {
    CopyBasis basis;
    const char* sql;
};

constexpr std::array alike_queries{
    AlikeQuery{CopyBasis::image,
               "SELECT group_concat(number) FROM disks WHERE source_sha256 <> ''"
               " GROUP BY source_sha256 HAVING count(*) > 1"},
    // Each disk's files as one text, its lines in order, so that two disks
    // of the same multiset give the same text: made only for the disks whose
    // files have a figure in common with another's (how many, their sizes,
    // the first and last digest and path), which takes a row a disk, so that
    // the texts held for the grouping are the few of the likely copies.
    AlikeQuery{CopyBasis::files,
               "WITH figures AS ("
               " SELECT disk, count(*) AS n, total(size) AS s, min(sha256) AS lo, max(sha256) AS hi,"
               "  min(path) AS first, max(path) AS last FROM tree_entries"
               " WHERE (attributes & 24) = 0 AND disk IN (SELECT disk FROM tree_entries WHERE sha256 <> '')"
               " GROUP BY disk),"
               " likely AS (SELECT disk FROM figures WHERE (n, s, lo, hi, first, last) IN"
               "  (SELECT n, s, lo, hi, first, last FROM figures GROUP BY n, s, lo, hi, first, last"
               "   HAVING count(*) > 1))"
               "SELECT group_concat(disk) FROM ("
               " SELECT disk, group_concat(line, char(10)) AS files FROM ("
               "  SELECT disk, path || char(9) || coalesce(sha256, '') AS line FROM tree_entries"
               "  WHERE (attributes & 24) = 0 AND disk IN likely"
               "  ORDER BY disk, line)"
               " GROUP BY disk)"
               " GROUP BY files HAVING count(*) > 1"},
    AlikeQuery{CopyBasis::root_entries,
               "WITH older AS (SELECT number FROM disks WHERE tree_scope IS NULL OR tree_scope = 'root'),"
               " figures AS ("
               " SELECT disk, count(*) AS n, total(size) AS s, total(date) AS d, total(time) AS t,"
               "  min(name || '.' || ext) AS first, max(name || '.' || ext) AS last FROM entries"
               " WHERE (attributes & 8) = 0 AND disk IN older GROUP BY disk),"
               " likely AS (SELECT disk FROM figures WHERE (n, s, d, t, first, last) IN"
               "  (SELECT n, s, d, t, first, last FROM figures GROUP BY n, s, d, t, first, last"
               "   HAVING count(*) > 1))"
               "SELECT group_concat(disk) FROM ("
               " SELECT disk, group_concat(line, char(10)) AS files FROM ("
               "  SELECT disk, name || char(9) || ext || char(9) || size || char(9) || date || char(9) || time"
               "   AS line FROM entries"
               "  WHERE (attributes & 8) = 0 AND disk IN likely"
               "  ORDER BY disk, line)"
               " GROUP BY disk)"
               " GROUP BY files HAVING count(*) > 1"},
};

}  // namespace

std::variant<std::vector<CopyGroup>, StoreError> SqliteStore::copies()
{
    const ReadSnapshot snapshot(*db_);
    std::vector<AlikeDisks> alike;
    for (const auto& query : alike_queries) {
        Statement groups(*db_, query.sql, "find the copies of disks");
        while (groups.next_row()) {
            alike.push_back({query.basis, numbers_in_list(groups.text(0))});
        }
        if (groups.failed()) {
            return groups.error();
        }
    }
    std::vector<CopyGroup> found;
    Statement disk(*db_, "SELECT " + disk_list() + " FROM disks WHERE number = ?1", "read the copies of disks");
    for (const auto& group : joined_groups(alike)) {
        CopyGroup one{{}, group.bases};
        for (const auto number : group.numbers) {
            disk.reset();
            if (!disk.bind(1, number)) {
                return disk.error();
            }
            if (disk.next_row() && !read_disk(disk, one.disks.emplace_back())) {
                return disk.error();
            }
            if (disk.failed()) {
                return disk.error();
            }
        }
        found.push_back(std::move(one));
    }
    return found;
}

std::optional<StoreError> SqliteStore::each_shared_file(const std::function<void(const SharedFile&)>& take)
{
    const ReadSnapshot snapshot(*db_);
    Statement places(*db_,
                     "SELECT t.sha256, t.size, t.disk, d.disk_name, t.path FROM tree_entries AS t"
                     " CROSS JOIN disks AS d ON d.number = t.disk WHERE t.sha256 IN"
                     " (SELECT sha256 FROM tree_entries WHERE sha256 <> ''"
                     " GROUP BY sha256 HAVING count(DISTINCT disk) > 1)"
                     " ORDER BY t.size DESC, t.sha256, t.disk, t.position",
                     "find the files of several disks");
    SharedFile file;
    while (places.next_row()) {
        std::string sha256 = places.text(0);
        if (sha256 != file.sha256 && !file.places.empty()) {
            take(file);
            file.places.clear();
        }
        file.sha256 = std::move(sha256);
        file.size = static_cast<std::uint64_t>(places.integer(1));
        file.places.push_back({places.integer(2), places.text(3), places.text(4)});
    }
    if (places.failed()) {
        return places.error();
    }
    if (!file.places.empty()) {
        take(file);
    }
    return std::nullopt;
}

}  // namespace box
