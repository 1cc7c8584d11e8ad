#include "box/sqlite_store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

#include "box/row_codec.hpp"
#include "box/sqlite_schema.hpp"
#include "box/stored_text.hpp"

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

// A key's rowid in its table of trigrams, of :disk and :position
// (keys_a_disk).
std::string key_rowid()
{
    return ":disk * " + std::to_string(keys_a_disk) + " + :position";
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
    Statement keyed(
        db, "INSERT INTO entry_keys (rowid, key, disk, position) VALUES (" + key_rowid() + ", :key, :disk, :position)",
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

std::string row_key(const TreeFile& file)
{
    return path_search_key(file.path);
}

std::string row_key(const ArchiveMember& member)
{
    return member_search_key(member.path);
}

// The rows of a disk's tree or archive members, each at its place from 1,
// each with its key in its table of trigrams. Their values are bound by
// place (?1 the disk, ?2 the place, then the row's fields or its key),
// without a look-up of their names for every row.
template <typename Row>
std::optional<StoreError> insert_rows(SqliteDatabase& db, std::string_view table, std::int64_t number,
                                      std::span<const Field<Row>> fields, const std::vector<Row>& rows)
{
    if (rows.empty()) {
        return std::nullopt;
    }
    std::string values = "?1, ?2";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        values += ", ?" + std::to_string(i + 3);
    }
    Statement insert(
        db,
        "INSERT INTO " + std::string(table) + " (disk, position, " + column_names(fields) + ") VALUES (" + values + ")",
        "add a row of " + std::string(table));
    const std::string keys = std::is_same_v<Row, TreeFile> ? "tree_keys" : "member_keys";
    Statement keyed(db,
                    "INSERT INTO " + keys + " (rowid, key, disk, position) VALUES (?1 * " +
                        std::to_string(keys_a_disk) + " + ?2, ?3, ?1, ?2)",
                    std::is_same_v<Row, TreeFile> ? "add a tree entry's key" : "add an archive member's key");
    std::int64_t position = 0;
    for (const auto& row : rows) {
        ++position;
        insert.reset();
        if (!insert.bind(1, number) || !insert.bind(2, position) || !insert.bind_fields(3, fields, row) ||
            !insert.run()) {
            return insert.error();
        }
        keyed.reset();
        if (!keyed.bind(1, number) || !keyed.bind(2, position) || !keyed.bind(3, std::string_view(row_key(row))) ||
            !keyed.run()) {
            return keyed.error();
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

std::optional<StoreError> fill_tags(SqliteDatabase& db, StoredDisk& disk);

// The entries, label and tags of a disk read from the store.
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
    return fill_tags(db, disk);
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

std::string key_glob(const KeyPattern& pattern)
{
    // GLOB has to match the whole key, so a plain word needs a star on both sides; the text of a
    // glob pattern already covers the key.
    return pattern.kind == KeyPattern::Kind::contains ? "*" + glob_literal(pattern.text) + "*" : pattern.text;
}

// The edits' statements on the file, each value bound by its name ($1...).
class SqliteEditSession final : public EditSession {
public:
    explicit SqliteEditSession(SqliteDatabase& db) : db_(db) {}

    bool begin(bool /*places*/) override { return db_.exec("BEGIN IMMEDIATE"); }
    bool commit() override { return db_.exec("COMMIT"); }
    void roll_back() override { db_.exec("ROLLBACK"); }
    bool run(const std::string& sql, std::span<const ColumnValue> values) override
    {
        Statement statement(db_, sql);
        return bound(statement, values) && statement.run() ? true : failed(statement);
    }
    bool rows(const std::string& sql, std::span<const ColumnValue> values, int columns,
              const std::function<void(std::span<const ColumnValue>)>& take) override
    {
        Statement statement(db_, sql);
        if (!bound(statement, values)) {
            return failed(statement);
        }
        std::vector<ColumnValue> row;
        while (statement.next_row()) {
            row.clear();
            for (int column = 0; column < columns; ++column) {
                row.push_back(statement.value(column));
            }
            take(row);
        }
        return statement.failed() ? failed(statement) : true;
    }
    [[nodiscard]] bool keys_apart() const override { return true; }
    [[nodiscard]] StoreError error() const override { return error_ ? *error_ : db_.error(); }

private:
    static bool bound(Statement& statement, std::span<const ColumnValue> values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!statement.bind("$" + std::to_string(i + 1), values[i])) {
                return false;
            }
        }
        return statement.prepared();
    }
    bool failed(const Statement& statement)
    {
        error_ = statement.error();
        return false;
    }

    SqliteDatabase& db_;
    std::optional<StoreError> error_;
};

// The slot a disk kept now gets in its box: the one after the last taken
// (none for a disk in no box). The file's write lock is held from the
// transaction's start, so that no other writer takes it meanwhile.
std::optional<StoreError> choose_slot(SqliteDatabase& db, DiskRecord& record)
{
    record.slot.reset();
    if (record.box.empty()) {
        return std::nullopt;
    }
    Statement last(db, "SELECT coalesce(max(slot), 0) + 1 FROM disks WHERE box = ?1", "choose a slot");
    if (!last.bind(1, std::string_view(stored_text(record.box))) || !last.next_row()) {
        return last.error();
    }
    record.slot = static_cast<int>(last.integer(0));
    return std::nullopt;
}

// The disk's tags, into its record.
std::optional<StoreError> fill_tags(SqliteDatabase& db, StoredDisk& disk)
{
    SqliteEditSession session(db);
    auto tags = tags_of(session, disk.number);
    if (auto* error = std::get_if<StoreError>(&tags)) {
        return std::move(*error);
    }
    disk.record.tags = std::move(std::get<std::vector<std::string>>(tags));
    return std::nullopt;
}
// The matches of one pattern in one table, in the order of the disks and
// of their places, as the table of trigrams gives its keys (by rowid,
// keys_a_disk), each row the disk, the position and the row's columns: the
// keys that the table gives for the pattern's GLOB text or, where it cannot
// answer rightly, every key that matches it (the '+' keeps the GLOB from
// the table's index); a plain word must stand in the name (the key's first
// eight characters) or the extension (its last three), not across the
// blanks between. The root entries are those of the disks without a tree.
std::string matching_rows(const char* table, const char* keys, const std::string& columns, bool word, bool by_trigrams)
{
    std::string sql = "SELECT k.disk, k.position, " + columns + " FROM " + keys + " AS k CROSS JOIN " + table +
                      " AS r ON r.disk = k.disk AND r.position = k.position";
    if (std::string_view(table) == "entries") {
        sql += " CROSS JOIN disks AS d ON d.number = r.disk WHERE d.tree_scope IS NULL AND ";
    } else {
        sql += " WHERE ";
    }
    sql += std::string(by_trigrams ? "k.key" : "+k.key") + " GLOB ?1";
    if (word) {
        sql += " AND (substr(k.key, 1, 8) GLOB ?1 OR substr(k.key, 9) GLOB ?1)";
    }
    return sql + " ORDER BY k.rowid";
}

// Where a row's columns begin in a row of matching_rows.
constexpr int found_row_first_column = 2;

// One table's matches of one pattern, read a row ahead: the next row's
// disk, table and place, by which the streams of a find are merged.
struct FoundStream {
    int kind = 0;  // 0 the root entries, 1 the tree's entries, 2 the members
    std::unique_ptr<Statement> rows;
    bool more = false;
    std::tuple<std::int64_t, int, std::int64_t> next{};

    bool step()
    {
        more = rows->next_row();
        if (more) {
            next = {rows->integer(0), kind, rows->integer(1)};
        }
        return more || !rows->failed();
    }
};

// The page cache a find reads through: it reads each page of its matches
// about once, so that the catalogue's large cache (for recording) would
// only hold memory; the cache as it was after it.
class FindCache {
public:
    explicit FindCache(SqliteDatabase& db) : db_(db), before_(pragma_number(db, "cache_size"))
    {
        static_cast<void>(db_.exec("PRAGMA cache_size = -8192"));
    }
    ~FindCache()
    {
        if (before_) {
            static_cast<void>(db_.exec(("PRAGMA cache_size = " + std::to_string(*before_)).c_str()));
        }
    }
    FindCache(const FindCache&) = delete;
    FindCache& operator=(const FindCache&) = delete;

private:
    SqliteDatabase& db_;
    std::optional<std::int64_t> before_;
};

}  // namespace

std::unique_ptr<EditSession> SqliteStore::edit_session()
{
    return std::make_unique<SqliteEditSession>(*db_);
}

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
    DiskRecord placed = record;
    if (auto problem = choose_slot(*db_, placed)) {
        return *problem;
    }
    Statement insert(
        *db_,
        "INSERT INTO disks (" + column_names(disk_fields()) + ") VALUES (" + column_names(disk_fields(), ":") + ")",
        "add a disk");
    if (!insert.bind_fields(disk_fields(), placed) || !insert.run()) {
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
                            "DELETE FROM member_keys WHERE disk = ?1", "DELETE FROM archive_members WHERE disk = ?1",
                            "DELETE FROM labels WHERE disk = ?1", "DELETE FROM disks WHERE number = ?1"}) {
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
    std::string assignments;
    for (const auto& field : disk_tree_fields()) {
        const std::string_view name = field.column.name;
        assignments.append(assignments.empty() ? "" : ", ").append(name).append(" = :").append(name);
    }
    Statement update(*db_, "UPDATE disks SET " + assignments + " WHERE number = :number", "replace a disk's tree");
    if (!update.bind(":number", ColumnValue{number}) || !update.bind_fields(disk_tree_fields(), disk) ||
        !update.run()) {
        return update.error();
    }
    for (const char* sql : {"DELETE FROM tree_keys WHERE disk = ?1", "DELETE FROM tree_entries WHERE disk = ?1",
                            "DELETE FROM member_keys WHERE disk = ?1", "DELETE FROM archive_members WHERE disk = ?1"}) {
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

std::optional<StoreError> SqliteStore::find_while(std::span<const KeyPattern> patterns, const FoundUntil& take)
{
    const FindCache cache(*db_);
    const ReadSnapshot snapshot(*db_);
    struct Table {
        const char* table;
        const char* keys;
        std::string columns;
    };
    const std::array tables{
        Table{"entries", "entry_keys", column_names(entry_fields(), "r.")},
        Table{"tree_entries", "tree_keys", column_names(tree_fields(), "r.")},
        Table{"archive_members", "member_keys", column_names(member_fields(), "r.")},
    };
    std::vector<FoundStream> streams;
    for (const auto& pattern : patterns) {
        const std::string glob = key_glob(pattern);
        for (std::size_t kind = 0; kind < tables.size(); ++kind) {
            const auto& t = tables[kind];
            auto& stream = streams.emplace_back();
            stream.kind = static_cast<int>(kind);
            stream.rows = std::make_unique<Statement>(
                *db_,
                matching_rows(t.table, t.keys, t.columns, pattern.kind == KeyPattern::Kind::contains,
                              trigrams_answer(glob)),
                "find entries");
            if (!stream.rows->bind(1, std::string_view(glob)) || !stream.step()) {
                return stream.rows->error();
            }
        }
    }
    Statement disk_row(*db_, "SELECT " + disk_list() + " FROM disks WHERE number = ?1", "read the disks found");
    StoredDisk disk;
    bool have_disk = false;
    FoundMatch entry{std::in_place_type<DiskEntry>};
    FoundMatch file{std::in_place_type<TreeFile>};
    FoundMatch member{std::in_place_type<ArchiveMember>};
    for (;;) {
        // The stream whose next row comes first; the same row of another
        // pattern is passed over.
        FoundStream* first = nullptr;
        for (auto& stream : streams) {
            if (stream.more && (first == nullptr || stream.next < first->next)) {
                first = &stream;
            }
        }
        if (first == nullptr) {
            break;
        }
        const auto at = first->next;
        const std::int64_t number = std::get<0>(at);
        if (!have_disk || disk.number != number) {
            disk_row.reset();
            if (!disk_row.bind(1, number)) {
                return disk_row.error();
            }
            if (!disk_row.next_row()) {
                return disk_row.failed()
                           ? disk_row.error()
                           : StoreError{EIO, "the disk " + std::to_string(number) + " of a match is gone"};
            }
            disk = StoredDisk{};
            if (!read_disk(disk_row, disk)) {
                return disk_row.error();
            }
            have_disk = true;
        }
        auto& row = *first->rows;
        FoundMatch* read = first->kind == 0 ? &entry : first->kind == 1 ? &file : &member;
        const bool good = std::visit(
            [&](auto& kept) {
                using Row = std::decay_t<decltype(kept)>;
                if constexpr (std::is_same_v<Row, DiskEntry>) {
                    return row.read(kept, entry_fields(), found_row_first_column);
                } else if constexpr (std::is_same_v<Row, TreeFile>) {
                    return row.read(kept, tree_fields(), found_row_first_column);
                } else {
                    return row.read(kept, member_fields(), found_row_first_column);
                }
            },
            *read);
        if (!good) {
            return row.error();
        }
        if (!take(disk, static_cast<int>(std::get<2>(at)), *read)) {
            break;
        }
        for (auto& stream : streams) {
            while (stream.more && stream.next <= at) {
                if (!stream.step()) {
                    return stream.rows->error();
                }
            }
        }
    }
    return std::nullopt;
}

std::variant<std::vector<TextMatch>, StoreError> SqliteStore::find_text(std::string_view word)
{
    const auto pattern = like_pattern_of(word);
    Statement disks(*db_,
                    "SELECT " + disk_list() + " FROM disks WHERE " + text_condition("LIKE", "?1", pattern.has_value()) +
                        " ORDER BY number",
                    "find the disks' texts");
    if (pattern && !disks.bind(1, std::string_view(*pattern))) {
        return disks.error();
    }
    std::vector<TextMatch> found;
    while (disks.next_row()) {
        StoredDisk disk;
        if (!read_disk(disks, disk)) {
            return disks.error();
        }
        if (auto match = text_match(disk, word)) {
            found.push_back(std::move(*match));
        }
    }
    if (disks.failed()) {
        return disks.error();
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

namespace {

// The copies of one disk on each basis, by its number (?1), in the order
// recorded, the disk itself among them. Its image's records by the index
// of their SHA-256. Its files' text (as the grouping of all the copies
// makes it) compared with that of each disk that holds the one of its
// files that the fewest disks hold (counted up to a bound, by the index of
// the files' SHA-256). Its root entries' text with that of each disk of
// the root alone that holds its first root entry. The files and the root
// entries give every disk compared, each with the number of its text among
// them (a copy of any of them holds the file or the entry too, so its
// group is whole here): the disks of one text are a group, and none of
// them needs comparing again.
constexpr const char* disk_about_sql =
    "SELECT coalesce(source_sha256, ''), tree_scope IS NULL OR tree_scope = 'root' FROM disks WHERE number = ?1";
constexpr const char* same_image_sql = "SELECT number, 0 FROM disks WHERE source_sha256 = ?1 ORDER BY number";
constexpr const char* same_files_sql =
    "WITH pivot AS ("
    " SELECT m.sha256 FROM tree_entries AS m WHERE m.disk = ?1 AND (m.attributes & 24) = 0 AND m.sha256 <> ''"
    " ORDER BY (SELECT count(*) FROM (SELECT 1 FROM tree_entries AS o WHERE o.sha256 = m.sha256 LIMIT 64)),"
    "  m.sha256 LIMIT 1),"
    " texts AS (SELECT c.disk AS disk, (SELECT group_concat(line, char(10)) FROM ("
    "  SELECT path || char(9) || coalesce(sha256, '') AS line FROM tree_entries"
    "  WHERE disk = c.disk AND (attributes & 24) = 0 ORDER BY line)) AS files"
    "  FROM (SELECT DISTINCT disk FROM tree_entries"
    "   WHERE sha256 = (SELECT sha256 FROM pivot) AND (attributes & 24) = 0) AS c)"
    "SELECT disk, dense_rank() OVER (ORDER BY files) FROM texts ORDER BY 2, 1";
constexpr const char* same_root_entries_sql =
    "WITH first AS (SELECT name, ext, size, date, time FROM entries WHERE disk = ?1 AND (attributes & 8) = 0"
    " ORDER BY position LIMIT 1),"
    " texts AS (SELECT c.disk AS disk, (SELECT group_concat(line, char(10)) FROM ("
    "  SELECT name || char(9) || ext || char(9) || size || char(9) || date || char(9) || time AS line"
    "  FROM entries WHERE disk = c.disk AND (attributes & 8) = 0 ORDER BY line)) AS files"
    "  FROM (SELECT DISTINCT e.disk AS disk FROM entries AS e CROSS JOIN first AS f"
    "   WHERE e.name = f.name AND e.ext = f.ext AND e.size = f.size AND e.date = f.date AND e.time = f.time"
    "   AND (e.attributes & 8) = 0"
    "   AND e.disk IN (SELECT number FROM disks WHERE tree_scope IS NULL OR tree_scope = 'root')) AS c)"
    "SELECT disk, dense_rank() OVER (ORDER BY files) FROM texts ORDER BY 2, 1";

}  // namespace

std::variant<std::optional<CopyGroup>, StoreError> SqliteStore::copies_of(std::int64_t number)
{
    const ReadSnapshot snapshot(*db_);
    constexpr const char* name = "find the copies of a disk";
    Statement about(*db_, disk_about_sql, name);
    Statement image(*db_, same_image_sql, name);
    Statement files(*db_, same_files_sql, name);
    Statement root_entries(*db_, same_root_entries_sql, name);
    // The disks that `query` gives for `value`, as a group of `basis` when
    // there are several.
    const auto alike_by = [](Statement& query, const auto& value, CopyBasis basis,
                             std::vector<AlikeDisks>& found) -> std::optional<StoreError> {
        query.reset();
        if (!query.bind(1, value)) {
            return query.error();
        }
        // A row a disk, with the number of its text (all of one text for
        // the image), in the order of those numbers.
        std::optional<std::int64_t> text;
        while (query.next_row()) {
            const std::int64_t its_text = query.integer(1);
            if (!text || *text != its_text) {
                found.push_back(AlikeDisks{basis, {}});
                text = its_text;
            }
            found.back().numbers.push_back(query.integer(0));
        }
        if (query.failed()) {
            return query.error();
        }
        return std::nullopt;
    };
    const auto alike = [&](std::int64_t disk, std::span<const CopyBasis> bases,
                           std::vector<AlikeDisks>& found) -> std::optional<StoreError> {
        about.reset();
        if (!about.bind(1, disk)) {
            return about.error();
        }
        if (!about.next_row()) {
            return about.failed() ? std::optional(about.error()) : std::nullopt;
        }
        const std::string sha256 = about.text(0);
        const bool root_alone = about.integer(1) != 0;
        for (const auto basis : bases) {
            std::optional<StoreError> problem;
            if (basis == CopyBasis::image && !sha256.empty()) {
                problem = alike_by(image, std::string_view(sha256), basis, found);
            } else if (basis == CopyBasis::files) {
                problem = alike_by(files, disk, basis, found);
            } else if (basis == CopyBasis::root_entries && root_alone) {
                problem = alike_by(root_entries, disk, basis, found);
            }
            if (problem) {
                return problem;
            }
        }
        return std::nullopt;
    };
    auto joined = joined_group_of(number, alike);
    if (auto* problem = std::get_if<StoreError>(&joined)) {
        return *problem;
    }
    const auto& group = std::get<std::optional<JoinedNumbers>>(joined);
    if (!group) {
        return std::optional<CopyGroup>();
    }
    CopyGroup one{{}, group->bases};
    Statement disk(*db_, "SELECT " + disk_list() + " FROM disks WHERE number = ?1", "read the copies of a disk");
    for (const auto copy : group->numbers) {
        disk.reset();
        if (!disk.bind(1, copy)) {
            return disk.error();
        }
        if (disk.next_row() && !read_disk(disk, one.disks.emplace_back())) {
            return disk.error();
        }
        if (disk.failed()) {
            return disk.error();
        }
    }
    return std::optional<CopyGroup>(std::move(one));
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
