#include "box/pg_store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <type_traits>
#include <utility>

#include "box/cp437_text.hpp"
#include "box/row_codec.hpp"

namespace box {
namespace {

PqValue text_value(std::string text)
{
    return {std::move(text), false};
}

PqValue number_value(std::int64_t number)
{
    return {std::to_string(number), false};
}

// A column's value as a parameter: text, a number as its digits, or NULL.
PqValue column_value(const ColumnValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return number_value(*number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return text_value(*text);
    }
    return {};
}

// Each field's value, in the table's order, after `values`.
template <typename Record>
void append_fields(std::vector<PqValue>& values, std::span<const Field<Record>> fields, const Record& record)
{
    for (const auto& field : fields) {
        values.push_back(column_value(field.write(record)));
    }
}

// The disk's number and its columns, as a row of the disks begins.
std::string disk_list()
{
    return "number, " + column_names(disk_fields());
}

// The statement that keeps a disk whole: the disk, then its entries and its
// label from the number it got, or nothing at all when its key is kept
// already. Its parameters are numbered in the order of the tables of
// row_codec.hpp, which insert_values() follows; only the count of entries
// shapes the text, and each value is a parameter.
std::string insert_statement(std::size_t entries, bool label)
{
    int next = 1;
    // A placeholder for each of `count` values, or with each type of `types`.
    const auto marks = [&](std::span<const char* const> types) {
        std::string row;
        for (const char* type : types) {
            row += (row.empty() ? "$" : ", $") + std::to_string(next++) + (*type != '\0' ? "::" : "") + type;
        }
        return row;
    };
    const std::vector<const char*> disk_types(disk_fields().size(), "");
    std::string sql = "WITH d AS (INSERT INTO disks (" + column_names(disk_fields()) + ") VALUES (" +
                      marks(disk_types) + ") ON CONFLICT (record_key) DO NOTHING RETURNING number)";
    if (entries > 0) {
        // The position, the entry's columns, its search key and reversed key.
        std::vector<const char*> entry_types{"integer"};
        for (const auto& field : entry_fields()) {
            entry_types.push_back(field.column.type == ColumnType::integer ? "bigint" : "text");
        }
        entry_types.insert(entry_types.end(), {"text", "text"});
        sql += ", e AS (INSERT INTO entries (disk, position, " + column_names(entry_fields()) +
               ", search_key, reversed_key) SELECT d.number, v.* FROM d, (VALUES ";
        for (std::size_t i = 0; i < entries; ++i) {
            sql += (i == 0 ? "(" : ", (") + marks(entry_types) + ")";
        }
        sql += ") AS v)";
    }
    if (label) {
        const std::array<const char*, 2> label_types{"text", "bytea"};
        sql += ", l AS (INSERT INTO labels (disk, printer_kind, bytes) SELECT d.number, " + marks(label_types) +
               " FROM d)";
    }
    return sql + " SELECT number FROM d";
}

std::vector<PqValue> insert_values(const DiskRecord& r)
{
    std::vector<PqValue> values;
    append_fields(values, disk_fields(), r);
    std::int64_t position = 0;
    for (const auto& e : r.entries) {
        const std::string key = search_key(e.name, e.ext);
        values.push_back(number_value(++position));
        append_fields(values, entry_fields(), e);
        values.push_back(text_value(key));
        values.push_back(text_value(reversed_key(key)));
    }
    if (!r.label_bytes.empty()) {
        values.push_back(text_value(r.printer_kind));
        values.push_back({std::string(r.label_bytes.begin(), r.label_bytes.end()), true});
    }
    return values;
}

// The most parameters one statement of rows is given: a server takes at
// most 65535.
constexpr std::size_t parameters_per_statement = 60000;

// The statement that keeps `count` rows of `table` for disk $1, each row
// its position, the fields' columns and, for a tree entry, its two keys.
template <typename Row>
std::string rows_statement(std::string_view table, std::span<const Field<Row>> fields, std::size_t count)
{
    constexpr bool keyed = std::is_same_v<Row, TreeFile>;
    std::string sql = "INSERT INTO " + std::string(table) + " (disk, position, " + column_names(fields) +
                      (keyed ? ", search_key, reversed_key" : "") + ") VALUES ";
    int next = 2;
    for (std::size_t i = 0; i < count; ++i) {
        sql += (i == 0 ? "($1::bigint, $" : ", ($1::bigint, $") + std::to_string(next++) + "::integer";
        for (const auto& field : fields) {
            sql += ", $" + std::to_string(next++) + (field.column.type == ColumnType::integer ? "::bigint" : "::text");
        }
        if (keyed) {
            sql += ", $" + std::to_string(next) + "::text, $" + std::to_string(next + 1) + "::text";
            next += 2;
        }
        sql += ")";
    }
    return sql;
}

// Keeps the rows of `table` for the disk `number`, in statements of at
// most parameters_per_statement values.
template <typename Row>
std::optional<ServerFault> insert_rows(PqConnection& connection, std::string_view table, std::int64_t number,
                                       std::span<const Field<Row>> fields, const std::vector<Row>& rows)
{
    constexpr bool keyed = std::is_same_v<Row, TreeFile>;
    const std::size_t per_row = 1 + fields.size() + (keyed ? 2 : 0);
    const std::size_t rows_per_statement = parameters_per_statement / per_row;
    for (std::size_t first = 0; first < rows.size(); first += rows_per_statement) {
        const std::size_t count = std::min(rows_per_statement, rows.size() - first);
        std::vector<PqValue> values{number_value(number)};
        for (std::size_t i = first; i < first + count; ++i) {
            values.push_back(number_value(static_cast<std::int64_t>(i + 1)));
            append_fields(values, fields, rows[i]);
            if constexpr (keyed) {
                const std::string key = path_search_key(rows[i].path);
                values.push_back(text_value(key));
                values.push_back(text_value(reversed_key(key)));
            }
        }
        auto done = connection.query(rows_statement(table, fields, count), values, "add the rows of a disk");
        if (auto* fault = std::get_if<ServerFault>(&done)) {
            return *fault;
        }
    }
    return std::nullopt;
}

// The rows of a disk's tree or archive members, in their order.
template <typename Row>
std::optional<std::string> read_rows(const PqResult& result, std::span<const Field<Row>> fields, std::vector<Row>& rows)
{
    for (int row = 0; row < result.rows(); ++row) {
        if (auto problem = result.read(rows.emplace_back(), fields, row, 0)) {
            return problem;
        }
    }
    return std::nullopt;
}

// The reads of one command in one state of the catalogue, as the file
// store's: a REPEATABLE READ READ ONLY transaction, ended when it goes.
class ServerSnapshot {
public:
    explicit ServerSnapshot(PqConnection& connection)
        : connection_(connection),
          fault_(connection.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", "begin a read"))
    {
    }
    ~ServerSnapshot()
    {
        if (!fault_) {
            static_cast<void>(connection_.exec("COMMIT", "end a read"));
        }
    }
    ServerSnapshot(const ServerSnapshot&) = delete;
    ServerSnapshot& operator=(const ServerSnapshot&) = delete;

    [[nodiscard]] const std::optional<ServerFault>& fault() const { return fault_; }

private:
    PqConnection& connection_;
    std::optional<ServerFault> fault_;
};

// The rows of a find, each a disk, a place and the record's fields from the
// third column on, into `hits` by disk and place; those `keep` refuses are
// passed over. A row that is not what the schema holds is the problem.
template <typename Row, typename Keep>
std::optional<std::string> collect_hits(const PqResult& rows, std::span<const Field<Row>> fields,
                                        std::map<std::int64_t, std::map<int, Row>>& hits, const Keep& keep)
{
    for (int row = 0; row < rows.rows(); ++row) {
        auto disk = rows.integer(row, 0);
        auto position = rows.integer(row, 1);
        Row found;
        auto problem = rows.read(found, fields, row, 2);
        if (auto* said = std::get_if<std::string>(&disk)) {
            problem = *said;
        } else if (auto* told = std::get_if<std::string>(&position)) {
            problem = *told;
        }
        if (problem) {
            return problem;
        }
        if (keep(found)) {
            hits[std::get<std::int64_t>(disk)].emplace(static_cast<int>(std::get<std::int64_t>(position)),
                                                       std::move(found));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string like_pattern(const std::string& glob, bool reversed)
{
    // The GLOB text of a KeyPattern: '?' a wildcard, "[c]" a literal c, any
    // other character itself.
    std::vector<std::string> places;
    const auto points = code_points(glob);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::string place;
        char32_t literal = points[i];
        if (points[i] == U'?') {
            places.emplace_back("_");
            continue;
        }
        if (points[i] == U'[' && i + 2 < points.size() && points[i + 2] == U']') {
            literal = points[i + 1];
            i += 2;
        }
        if (literal == U'%' || literal == U'_' || literal == U'\\') {
            place += '\\';
        }
        append_utf8(place, literal);
        places.push_back(std::move(place));
    }
    if (reversed) {
        std::reverse(places.begin(), places.end());
    }
    std::string like;
    for (const auto& place : places) {
        like += place;
    }
    return like;
}

PgStore::PgStore(std::unique_ptr<PqConnection> connection, std::string shown)
    : connection_(std::move(connection)), shown_(std::move(shown))
{
}

StoreError PgStore::error_of(const ServerFault& fault) const
{
    return {fault.away ? EHOSTUNREACH : EIO, shown_ + ": " + fault.message, fault.record_refused};
}

StoreError PgStore::unreadable(const std::string& problem) const
{
    return {EIO, shown_ + ": " + problem};
}

std::optional<StoreError> PgStore::read_disk(const PqResult& rows, int row, int first, StoredDisk& disk) const
{
    auto number = rows.integer(row, first);
    if (auto* problem = std::get_if<std::string>(&number)) {
        return unreadable(*problem);
    }
    disk.number = std::get<std::int64_t>(number);
    if (auto problem = rows.read(disk.record, disk_fields(), row, first + 1)) {
        return unreadable(*problem);
    }
    return std::nullopt;
}

std::variant<std::int64_t, StoreError> PgStore::add(const DiskRecord& record)
{
    if (record.tree.empty() && record.members.empty()) {
        return add_disk(record);
    }
    // The tree in statements of its own after the disk's, all in one
    // transaction: a disk is kept whole or not at all.
    if (auto fault = connection_->exec("BEGIN", "begin a disk")) {
        return error_of(*fault);
    }
    const auto rolled_back = [&](const ServerFault& fault) {
        static_cast<void>(connection_->exec("ROLLBACK", "give up a disk"));
        return error_of(fault);
    };
    auto number = add_disk(record);
    if (!std::holds_alternative<std::int64_t>(number) || !added_now_) {
        static_cast<void>(
            connection_->exec(std::holds_alternative<std::int64_t>(number) ? "COMMIT" : "ROLLBACK", "end a disk"));
        return number;
    }
    const std::int64_t kept = std::get<std::int64_t>(number);
    if (auto fault = insert_rows(*connection_, "tree_entries", kept, tree_fields(), record.tree)) {
        return rolled_back(*fault);
    }
    if (auto fault = insert_rows(*connection_, "archive_members", kept, member_fields(), record.members)) {
        return rolled_back(*fault);
    }
    if (auto fault = connection_->exec("COMMIT", "keep a disk")) {
        return rolled_back(*fault);
    }
    return kept;
}

std::variant<std::int64_t, StoreError> PgStore::add_disk(const DiskRecord& record)
{
    added_now_ = false;
    const auto values = insert_values(record);
    auto inserted =
        connection_->query(insert_statement(record.entries.size(), !record.label_bytes.empty()), values, "add a disk");
    if (auto* fault = std::get_if<ServerFault>(&inserted)) {
        return error_of(*fault);
    }
    const auto* kept = &std::get<PqResult>(inserted);
    added_now_ = kept->rows() == 1;
    // None: kept already, sent before with its answer lost.
    std::optional<std::variant<PqResult, ServerFault>> known;
    if (kept->rows() != 1) {
        const std::vector<PqValue> key{text_value(record.record_key)};
        known.emplace(
            connection_->query("SELECT number FROM disks WHERE record_key = $1", key, "look up a record's key"));
        if (auto* fault = std::get_if<ServerFault>(&*known)) {
            return error_of(*fault);
        }
        kept = &std::get<PqResult>(*known);
        if (kept->rows() != 1) {
            return StoreError{EIO, shown_ + ": the record " + record.record_key + " was neither kept nor found"};
        }
    }
    auto number = kept->integer(0, 0);
    if (auto* problem = std::get_if<std::string>(&number)) {
        return unreadable(*problem);
    }
    return std::get<std::int64_t>(number);
}

std::optional<StoreError> PgStore::fill_whole(StoredDisk& disk)
{
    const std::vector<PqValue> number{number_value(disk.number)};
    auto entries =
        connection_->query("SELECT " + column_names(entry_fields()) + " FROM entries WHERE disk = $1 ORDER BY position",
                           number, "read a disk's entries");
    if (auto* fault = std::get_if<ServerFault>(&entries)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(entries);
    for (int row = 0; row < rows.rows(); ++row) {
        if (auto problem = rows.read(disk.record.entries.emplace_back(), entry_fields(), row, 0)) {
            return unreadable(*problem);
        }
    }
    const auto read_table = [&](std::string_view table, auto fields, auto& kept) -> std::optional<StoreError> {
        auto result = connection_->query(
            "SELECT " + column_names(fields) + " FROM " + std::string(table) + " WHERE disk = $1 ORDER BY position",
            number, "read the rows of a disk");
        if (auto* fault = std::get_if<ServerFault>(&result)) {
            return error_of(*fault);
        }
        if (auto problem = read_rows(std::get<PqResult>(result), fields, kept)) {
            return unreadable(*problem);
        }
        return std::nullopt;
    };
    if (auto problem = read_table("tree_entries", tree_fields(), disk.record.tree)) {
        return problem;
    }
    if (auto problem = read_table("archive_members", member_fields(), disk.record.members)) {
        return problem;
    }
    auto label = connection_->query("SELECT printer_kind, bytes FROM labels WHERE disk = $1", number, "read a label");
    if (auto* fault = std::get_if<ServerFault>(&label)) {
        return error_of(*fault);
    }
    const auto& labels = std::get<PqResult>(label);
    if (labels.rows() == 1) {
        auto bytes = labels.bytes(0, 1);
        if (auto* problem = std::get_if<std::string>(&bytes)) {
            return unreadable(*problem);
        }
        disk.record.printer_kind = labels.text(0, 0);
        disk.record.label_bytes = std::move(std::get<std::vector<std::uint8_t>>(bytes));
    }
    return std::nullopt;
}

std::optional<StoreError> PgStore::each_disk(bool whole, const std::function<void(const StoredDisk&)>& take)
{
    auto disks = connection_->query("SELECT " + disk_list() + " FROM disks ORDER BY number", {}, "read the disks");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    for (int row = 0; row < rows.rows(); ++row) {
        StoredDisk disk;
        if (auto problem = read_disk(rows, row, 0, disk)) {
            return problem;
        }
        if (whole) {
            if (auto problem = fill_whole(disk)) {
                return problem;
            }
        }
        take(disk);
    }
    return std::nullopt;
}

std::variant<std::vector<StoredDisk>, StoreError> PgStore::disks_called(std::string_view which)
{
    const auto number = disk_number_in(which);
    const std::vector<PqValue> value{number ? number_value(*number) : text_value(std::string(which))};
    auto disks = connection_->query(
        "SELECT " + disk_list() + " FROM disks WHERE " +
            (number ? "number = $1::bigint" : "upper(disk_name COLLATE \"C\") = upper($1::text COLLATE \"C\")") +
            " ORDER BY number",
        value, "read the disks called");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    std::vector<StoredDisk> found;
    for (int row = 0; row < rows.rows(); ++row) {
        if (auto problem = read_disk(rows, row, 0, found.emplace_back())) {
            return *problem;
        }
        if (auto problem = fill_whole(found.back())) {
            return *problem;
        }
    }
    return found;
}

std::optional<StoreError> PgStore::set_tree(std::int64_t number, const DiskRecord& disk)
{
    if (auto fault = connection_->exec("BEGIN", "begin a tree")) {
        return error_of(*fault);
    }
    const auto rolled_back = [&](const ServerFault& fault) {
        static_cast<void>(connection_->exec("ROLLBACK", "give up a tree"));
        return error_of(fault);
    };
    std::vector<PqValue> values{number_value(number)};
    append_fields(values, disk_tree_fields(), disk);
    auto updated =
        connection_->query("UPDATE disks SET tree_scope = $2::text, tree_notes = $3::text WHERE number = $1::bigint",
                           values, "replace a disk's tree");
    if (auto* fault = std::get_if<ServerFault>(&updated)) {
        return rolled_back(*fault);
    }
    const std::vector<PqValue> disk_number{number_value(number)};
    for (const char* sql :
         {"DELETE FROM tree_entries WHERE disk = $1::bigint", "DELETE FROM archive_members WHERE disk = $1::bigint"}) {
        auto gone = connection_->query(sql, disk_number, "replace a disk's tree");
        if (auto* fault = std::get_if<ServerFault>(&gone)) {
            return rolled_back(*fault);
        }
    }
    if (auto fault = insert_rows(*connection_, "tree_entries", number, tree_fields(), disk.tree)) {
        return rolled_back(*fault);
    }
    if (auto fault = insert_rows(*connection_, "archive_members", number, member_fields(), disk.members)) {
        return rolled_back(*fault);
    }
    if (auto fault = connection_->exec("COMMIT", "keep a tree")) {
        return rolled_back(*fault);
    }
    return std::nullopt;
}

std::variant<std::vector<FoundDisk>, StoreError> PgStore::find(std::span<const KeyPattern> patterns)
{
    const ServerSnapshot snapshot(*connection_);
    if (snapshot.fault()) {
        return error_of(*snapshot.fault());
    }
    std::map<std::int64_t, std::map<int, DiskEntry>> hits;
    std::map<std::int64_t, std::map<int, TreeFile>> tree_hits;
    for (const auto& pattern : patterns) {
        std::string condition;
        std::string tree_condition;
        std::vector<PqValue> values;
        if (pattern.kind == KeyPattern::Kind::contains) {
            condition = "strpos(upper(e.name COLLATE \"C\"), $1) > 0 OR strpos(upper(e.ext COLLATE \"C\"), $1) > 0";
            tree_condition = "strpos(t.search_key, $1) > 0";
            values.push_back(text_value(pattern.text));
        } else if (pattern.reversed_suffix.size() > pattern.prefix.size()) {
            // The reversed key's index: a pattern that starts with a wildcard.
            condition = "e.reversed_key LIKE $1";
            tree_condition = "t.reversed_key LIKE $1";
            values.push_back(text_value(like_pattern(pattern.text, true)));
        } else {
            condition = "e.search_key LIKE $1";
            tree_condition = "t.search_key LIKE $1";
            values.push_back(text_value(like_pattern(pattern.text, false)));
        }
        // The tree's entries of the disks that hold a tree; a plain word is
        // checked on the last name of the path (path_holds_word).
        auto in_trees = connection_->query("SELECT t.disk, t.position, " + column_names(tree_fields(), "t.") +
                                               " FROM tree_entries AS t WHERE " + tree_condition,
                                           values, "find tree entries");
        if (auto* fault = std::get_if<ServerFault>(&in_trees)) {
            return error_of(*fault);
        }
        const auto in_path = [&pattern](const TreeFile& file) {
            return pattern.kind != KeyPattern::Kind::contains || path_holds_word(file.path, pattern.text);
        };
        if (auto problem = collect_hits(std::get<PqResult>(in_trees), tree_fields(), tree_hits, in_path)) {
            return unreadable(*problem);
        }
        auto matching = connection_->query("SELECT e.disk, e.position, " + column_names(entry_fields(), "e.") +
                                               " FROM entries AS e JOIN disks AS d ON d.number = e.disk"
                                               " WHERE d.tree_scope IS NULL AND (" +
                                               condition + ")",
                                           values, "find entries");
        if (auto* fault = std::get_if<ServerFault>(&matching)) {
            return error_of(*fault);
        }
        const auto every_entry = [](const DiskEntry&) { return true; };
        if (auto problem = collect_hits(std::get<PqResult>(matching), entry_fields(), hits, every_entry)) {
            return unreadable(*problem);
        }
    }
    std::vector<FoundDisk> found;
    for (const auto& [number, files] : tree_hits) {
        hits.try_emplace(number);
    }
    if (hits.empty()) {
        return found;
    }
    std::string numbers = "{";
    for (const auto& [number, entries] : hits) {
        numbers += (numbers.size() > 1 ? "," : "") + std::to_string(number);
    }
    const std::vector<PqValue> wanted{text_value(numbers + "}")};
    auto disks =
        connection_->query("SELECT " + disk_list() + " FROM disks WHERE number = ANY($1::bigint[]) ORDER BY number",
                           wanted, "read the disks found");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    for (int row = 0; row < rows.rows(); ++row) {
        FoundDisk one;
        if (auto problem = read_disk(rows, row, 0, one.disk)) {
            return *problem;
        }
        for (auto& [position, entry] : hits[one.disk.number]) {
            one.matches.emplace_back(position, std::move(entry));
        }
        for (auto& [position, file] : tree_hits[one.disk.number]) {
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
               "SELECT string_agg(number::text, ',') FROM disks WHERE source_sha256 <> ''"
               " GROUP BY source_sha256 HAVING count(*) > 1"},
    // Each disk's files as one text, its lines in order, so that two disks
    // of the same multiset give the same text.
    AlikeQuery{CopyBasis::files,
               "SELECT string_agg(disk::text, ',') FROM ("
               " SELECT disk, string_agg(line, E'\\n' ORDER BY line) AS files FROM ("
               "  SELECT disk, (path || E'\\t' || coalesce(sha256, '')) COLLATE \"C\" AS line FROM tree_entries"
               "  WHERE (attributes & 24) = 0 AND disk IN (SELECT disk FROM tree_entries WHERE sha256 <> '')) AS l"
               " GROUP BY disk) AS f"
               " GROUP BY files HAVING count(*) > 1"},
    AlikeQuery{CopyBasis::root_entries,
               "SELECT string_agg(disk::text, ',') FROM ("
               " SELECT disk, string_agg(line, E'\\n' ORDER BY line) AS files FROM ("
               "  SELECT disk, (name || E'\\t' || ext || E'\\t' || size || E'\\t' || date || E'\\t' || time)"
               "   COLLATE \"C\" AS line FROM entries"
               "  WHERE (attributes & 8) = 0 AND disk IN"
               "   (SELECT number FROM disks WHERE tree_scope IS NULL OR tree_scope = 'root')) AS l"
               " GROUP BY disk) AS f"
               " GROUP BY files HAVING count(*) > 1"},
};

}  // namespace

std::variant<std::vector<CopyGroup>, StoreError> PgStore::copies()
{
    const ServerSnapshot snapshot(*connection_);
    if (snapshot.fault()) {
        return error_of(*snapshot.fault());
    }
    std::vector<AlikeDisks> alike;
    for (const auto& query : alike_queries) {
        auto groups = connection_->query(query.sql, {}, "find the copies of disks");
        if (auto* fault = std::get_if<ServerFault>(&groups)) {
            return error_of(*fault);
        }
        const auto& rows = std::get<PqResult>(groups);
        for (int row = 0; row < rows.rows(); ++row) {
            alike.push_back({query.basis, numbers_in_list(rows.text(row, 0))});
        }
    }
    const auto joined = joined_groups(alike);
    std::vector<CopyGroup> found;
    if (joined.empty()) {
        return found;
    }
    std::string numbers = "{";
    for (const auto& group : joined) {
        for (const auto number : group.numbers) {
            numbers += (numbers.size() > 1 ? "," : "") + std::to_string(number);
        }
    }
    const std::vector<PqValue> wanted{text_value(numbers + "}")};
    auto disks = connection_->query("SELECT " + disk_list() + " FROM disks WHERE number = ANY($1::bigint[])", wanted,
                                    "read the copies of disks");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    std::map<std::int64_t, StoredDisk> by_number;
    for (int row = 0; row < rows.rows(); ++row) {
        StoredDisk disk;
        if (auto problem = read_disk(rows, row, 0, disk)) {
            return *problem;
        }
        by_number.emplace(disk.number, std::move(disk));
    }
    for (const auto& group : joined) {
        CopyGroup one{{}, group.bases};
        for (const auto number : group.numbers) {
            if (const auto disk = by_number.find(number); disk != by_number.end()) {
                one.disks.push_back(disk->second);
            }
        }
        found.push_back(std::move(one));
    }
    return found;
}

std::optional<StoreError> PgStore::each_shared_file(const std::function<void(const SharedFile&)>& take)
{
    auto places = connection_->query(
        "SELECT t.sha256, t.size, t.disk, d.disk_name, t.path FROM tree_entries AS t"
        " JOIN disks AS d ON d.number = t.disk WHERE t.sha256 IN"
        " (SELECT sha256 FROM tree_entries WHERE sha256 <> '' GROUP BY sha256 HAVING count(DISTINCT disk) > 1)"
        " ORDER BY t.size DESC, t.sha256 COLLATE \"C\", t.disk, t.position",
        {}, "find the files of several disks");
    if (auto* fault = std::get_if<ServerFault>(&places)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(places);
    SharedFile file;
    for (int row = 0; row < rows.rows(); ++row) {
        std::string sha256 = rows.text(row, 0);
        if (sha256 != file.sha256 && !file.places.empty()) {
            take(file);
            file.places.clear();
        }
        const auto size = rows.integer(row, 1);
        const auto disk = rows.integer(row, 2);
        if (const auto* problem = std::get_if<std::string>(&size)) {
            return unreadable(*problem);
        }
        if (const auto* problem = std::get_if<std::string>(&disk)) {
            return unreadable(*problem);
        }
        file.sha256 = std::move(sha256);
        file.size = static_cast<std::uint64_t>(std::get<std::int64_t>(size));
        file.places.push_back({std::get<std::int64_t>(disk), rows.text(row, 3), rows.text(row, 4)});
    }
    if (!file.places.empty()) {
        take(file);
    }
    return std::nullopt;
}

}  // namespace box
