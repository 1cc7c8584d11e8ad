#include "box/pg_store.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <type_traits>
#include <utility>

#include "box/cp437_text.hpp"
#include "box/row_codec.hpp"
#include "box/stored_text.hpp"

namespace box {
namespace {

// The flag is false for text and numbers; in this file just the label bytes set it to true.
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
    // The slot is the server's choice, made in the statement: the one after
    // the last taken in the box its placeholder names (insert_values sends
    // the box there; NULL, for a disk in no box, gives none).
    std::string disk_marks;
    for (const auto& field : disk_fields()) {
        const std::string mark = "$" + std::to_string(next++);
        disk_marks += disk_marks.empty() ? "" : ", ";
        if (field.column.name == "slot") {
            disk_marks += "CASE WHEN " + mark + "::text IS NULL THEN NULL ELSE (SELECT ";
            disk_marks += "coalesce(max(slot), 0) + 1 FROM disks WHERE box = " + mark + "::text) END";
        } else {
            disk_marks += mark;
        }
    }
    std::string sql = "WITH d AS (INSERT INTO disks (" + column_names(disk_fields()) + ") VALUES (" + disk_marks +
                      ") ON CONFLICT (record_key) DO NOTHING RETURNING number)";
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
    const auto fields = disk_fields();
    const auto slot = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.column.name == "slot"; });
    values[static_cast<std::size_t>(slot - fields.begin())] =
        r.box.empty() ? PqValue{} : text_value(std::get<std::string>(slot[-1].write(r)));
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
// its position, the fields' columns and, for a tree entry or an archive
// member, its two keys.
template <typename Row>
constexpr bool keyed_row = std::is_same_v<Row, TreeFile> || std::is_same_v<Row, ArchiveMember>;

std::string row_key(const TreeFile& file)
{
    return path_search_key(file.path);
}

std::string row_key(const ArchiveMember& member)
{
    return member_search_key(member.path);
}

template <typename Row>
std::string rows_statement(std::string_view table, std::span<const Field<Row>> fields, std::size_t count)
{
    constexpr bool keyed = keyed_row<Row>;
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
    constexpr bool keyed = keyed_row<Row>;
    const std::size_t per_row = 1 + fields.size() + (keyed ? 2 : 0);
    const std::size_t rows_per_statement = parameters_per_statement / per_row;
    for (std::size_t first = 0; first < rows.size(); first += rows_per_statement) {
        const std::size_t count = std::min(rows_per_statement, rows.size() - first);
        std::vector<PqValue> values{number_value(number)};
        for (std::size_t i = first; i < first + count; ++i) {
            values.push_back(number_value(static_cast<std::int64_t>(i + 1)));
            append_fields(values, fields, rows[i]);
            if constexpr (keyed) {
                const std::string key = row_key(rows[i]);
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

// The columns of a row of a find, all as text (the server's own text of
// each value, which read_fields reads as it reads a table's), or NULLs in
// the place of another table's columns.
template <typename Row>
std::string nulls(std::span<const Field<Row>> fields)
{
    std::string sql;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += ", NULL::text";
    }
    return sql;
}

// Whether a fault is the unique index of the places refusing a slot that
// another station took meanwhile.
bool place_taken(const ServerFault& fault)
{
    return fault.sqlstate == "23505" && fault.message.find("disks_by_place") != std::string::npos;
}

// The edits' statements on the server; a transaction that chooses slots
// holds off other stations' records (which choose slots too) until it ends.
class PgEditSession final : public EditSession {
public:
    PgEditSession(PqConnection& connection, std::function<StoreError(const ServerFault&)> error_of)
        : connection_(connection), error_of_(std::move(error_of))
    {
    }

    bool begin(bool places) override
    {
        return fault_.kept(connection_.exec("BEGIN", "begin a change")) &&
               (!places ||
                fault_.kept(connection_.exec("LOCK TABLE disks IN SHARE ROW EXCLUSIVE MODE", "hold the places")));
    }
    bool commit() override { return fault_.kept(connection_.exec("COMMIT", "keep a change")); }
    void roll_back() override { static_cast<void>(connection_.exec("ROLLBACK", "give up a change")); }
    bool run(const std::string& sql, std::span<const ColumnValue> values) override
    {
        return rows(sql, values, 0, [](std::span<const ColumnValue>) {});
    }
    bool rows(const std::string& sql, std::span<const ColumnValue> values, int columns,
              const std::function<void(std::span<const ColumnValue>)>& take) override
    {
        std::vector<PqValue> sent;
        for (const auto& value : values) {
            sent.push_back(column_value(value));
        }
        auto result = connection_.query(sql, sent);
        if (auto* fault = std::get_if<ServerFault>(&result)) {
            return fault_.kept(*fault);
        }
        const auto& answer = std::get<PqResult>(result);
        std::vector<ColumnValue> row;
        for (int at = 0; at < answer.rows(); ++at) {
            row.clear();
            for (int column = 0; column < columns; ++column) {
                row.push_back(answer.value(at, column));
            }
            take(row);
        }
        return true;
    }
    [[nodiscard]] bool keys_apart() const override { return false; }
    [[nodiscard]] StoreError error() const override { return error_of_(fault_.last()); }

private:
    PqConnection& connection_;
    std::function<StoreError(const ServerFault&)> error_of_;
    LastFault fault_;
};
template <typename Row>
std::string columns_of(std::span<const Field<Row>> fields, std::string_view prefix = {})
{
    std::string sql;
    for (const auto& field : fields) {
        sql.append(", ").append(prefix).append(field.column.name).append("::text AS ").append(field.column.name);
    }
    return sql;
}

// The condition on a row's keys (alias r) of one pattern, its value $N: a
// plain word in the name (the key's first eight characters) or the
// extension (its last three), by LIKE '%WORD%', which trigram indexes
// take; a pattern that starts with a wildcard by the reversed key's
// B-tree index; any other by the key's.
std::string key_condition(const KeyPattern& pattern, int at, std::vector<PqValue>& values)
{
    const std::string value = "$" + std::to_string(at);
    if (pattern.kind == KeyPattern::Kind::contains) {
        values.push_back(text_value("%" + like_pattern(glob_literal(pattern.text), false) + "%"));
        return "(r.search_key LIKE " + value + " AND (substr(r.search_key, 1, 8) LIKE " + value +
               " OR substr(r.search_key, 9) LIKE " + value + "))";
    }
    if (pattern.reversed_suffix.size() > pattern.prefix.size()) {
        values.push_back(text_value(like_pattern(pattern.text, true)));
        return "r.reversed_key LIKE " + value;
    }
    values.push_back(text_value(like_pattern(pattern.text, false)));
    return "r.search_key LIKE " + value;
}

// Every match of a find in one statement, ordered by disk, table and
// position: first a row of each disk with matches (table 0, its columns
// from the fourth on), then its matches of each table (1 the root entries
// of a disk without a tree, 2 the tree's entries, 3 the archives' members),
// each row's columns after the disk's, in the place of its table. The root
// entries of a disk with a tree are matched too, and passed over as they
// are read, after the disk's row: a join with the disks here was planned as
// a loop over every disk, or over every pair of rows, on the guesses of a
// catalogue not yet analysed (seconds for a prefix). A disk whose only
// matches are such root entries has its row, and nothing after it.
std::string matching_rows(std::span<const KeyPattern> patterns, std::vector<PqValue>& values)
{
    std::string condition;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        condition += (i == 0 ? "" : " OR ") + key_condition(patterns[i], static_cast<int>(i + 1), values);
    }
    const auto prefixed = [](auto fields) { return ", " + column_names(fields, "r."); };
    std::string sql = "WITH e AS MATERIALIZED (SELECT r.disk, r.position" + prefixed(entry_fields()) +
                      " FROM entries AS r WHERE " + condition + ")";
    sql += ", t AS MATERIALIZED (SELECT r.disk, r.position" + prefixed(tree_fields()) +
           " FROM tree_entries AS r WHERE " + condition + ")";
    sql += ", m AS MATERIALIZED (SELECT r.disk, r.position" + prefixed(member_fields()) +
           " FROM archive_members AS r WHERE " + condition + ")";
    sql += " SELECT number, 0, 0" + columns_of(disk_fields()) + nulls(entry_fields()) + nulls(tree_fields()) +
           nulls(member_fields()) +
           " FROM disks WHERE number IN (SELECT disk FROM e UNION SELECT disk FROM t UNION SELECT disk FROM m)";
    sql += " UNION ALL SELECT disk, 1, position" + nulls(disk_fields()) + columns_of(entry_fields()) +
           nulls(tree_fields()) + nulls(member_fields()) + " FROM e";
    sql += " UNION ALL SELECT disk, 2, position" + nulls(disk_fields()) + nulls(entry_fields()) +
           columns_of(tree_fields()) + nulls(member_fields()) + " FROM t";
    sql += " UNION ALL SELECT disk, 3, position" + nulls(disk_fields()) + nulls(entry_fields()) + nulls(tree_fields()) +
           columns_of(member_fields()) + " FROM m";
    return sql + " ORDER BY 1, 2, 3";
}

// The rows of a find fetched at a time from its cursor.
constexpr int rows_a_fetch = 2000;

}  // namespace

std::unique_ptr<EditSession> PgStore::edit_session()
{
    return std::make_unique<PgEditSession>(*connection_, [this](const ServerFault& fault) { return error_of(fault); });
}

// Builds one place for each glob character, its escape included, and turns round the places, not
// the text, so that a backslash stays ahead of its character. The glob 5[%]? gives the places 5,
// \% and _, joined as 5\%_ or, reversed, as _\%5.
std::string like_pattern(const std::string& glob, bool reversed)
{
    // The GLOB text of a KeyPattern: '?' a wildcard, "[c]" a literal c, any
    // other character itself.
    std::vector<std::string> places;
    // Code points and not bytes, since turning round the bytes of a UTF-8 character would break
    // it.
    const auto points = code_points(glob);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::string place;
        char32_t literal = points[i];
        if (points[i] == U'?') {
            places.emplace_back("_");
            continue;
        }
        // An opening bracket with no closing one two places on stands for itself. After a match, i
        // rests on the closing bracket and the loop steps past it.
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
    // Two stations filling one box at once may choose one slot: the unique
    // index of the places refuses the second, which chooses again.
    constexpr int tries = 50;
    for (int attempt = 1;; ++attempt) {
        place_taken_ = false;
        auto kept = add_once(record);
        if (!place_taken_ || attempt == tries) {
            return kept;
        }
    }
}

std::variant<std::int64_t, StoreError> PgStore::add_once(const DiskRecord& record)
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
        place_taken_ = place_taken(*fault);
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
    auto tags = tags_of(*edit_session(), disk.number);
    if (auto* error = std::get_if<StoreError>(&tags)) {
        return std::move(*error);
    }
    disk.record.tags = std::move(std::get<std::vector<std::string>>(tags));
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
    std::string assignments;
    int next = 2;
    for (const auto& field : disk_tree_fields()) {
        assignments += (assignments.empty() ? "" : ", ") + std::string(field.column.name) + " = $" +
                       std::to_string(next++) + (field.column.type == ColumnType::integer ? "::bigint" : "::text");
    }
    auto updated = connection_->query("UPDATE disks SET " + assignments + " WHERE number = $1::bigint", values,
                                      "replace a disk's tree");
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

std::optional<StoreError> PgStore::find_while(std::span<const KeyPattern> patterns, const FoundUntil& take)
{
    if (patterns.empty()) {
        return std::nullopt;
    }
    const ServerSnapshot snapshot(*connection_);
    if (snapshot.fault()) {
        return error_of(*snapshot.fault());
    }
    // A find's statement is costed high on the guesses of a catalogue not
    // yet analysed, where compiling it (JIT) took longer than running it.
    if (auto fault = connection_->exec("SET LOCAL jit = off", "find entries")) {
        return error_of(*fault);
    }
    std::vector<PqValue> values;
    const std::string sql = matching_rows(patterns, values);
    auto declared = connection_->query("DECLARE found NO SCROLL CURSOR FOR " + sql, values, "find entries");
    if (auto* fault = std::get_if<ServerFault>(&declared)) {
        return error_of(*fault);
    }
    const int disk_first = 3;
    const int entry_first = disk_first + static_cast<int>(disk_fields().size());
    const int tree_first = entry_first + static_cast<int>(entry_fields().size());
    const int member_first = tree_first + static_cast<int>(tree_fields().size());
    StoredDisk disk;
    FoundMatch entry{std::in_place_type<DiskEntry>};
    FoundMatch file{std::in_place_type<TreeFile>};
    FoundMatch member{std::in_place_type<ArchiveMember>};
    bool reading = true;
    while (reading) {
        auto fetched = connection_->query("FETCH " + std::to_string(rows_a_fetch) + " FROM found", {}, "find entries");
        if (auto* fault = std::get_if<ServerFault>(&fetched)) {
            return error_of(*fault);
        }
        const auto& rows = std::get<PqResult>(fetched);
        if (rows.rows() == 0) {
            break;
        }
        for (int row = 0; row < rows.rows() && reading; ++row) {
            auto number = rows.integer(row, 0);
            auto kind = rows.integer(row, 1);
            auto position = rows.integer(row, 2);
            for (auto* value : {&number, &kind, &position}) {
                if (auto* problem = std::get_if<std::string>(value)) {
                    return unreadable(*problem);
                }
            }
            std::optional<std::string> problem;
            const FoundMatch* read = nullptr;
            switch (std::get<std::int64_t>(kind)) {
            case 0:
                disk = StoredDisk{};
                disk.number = std::get<std::int64_t>(number);
                problem = rows.read(disk.record, disk_fields(), row, disk_first);
                break;
            case 1:
                problem = rows.read(std::get<DiskEntry>(entry), entry_fields(), row, entry_first);
                read = &entry;
                break;
            case 2:
                problem = rows.read(std::get<TreeFile>(file), tree_fields(), row, tree_first);
                read = &file;
                break;
            default:
                problem = rows.read(std::get<ArchiveMember>(member), member_fields(), row, member_first);
                read = &member;
                break;
            }
            if (problem) {
                return unreadable(*problem);
            }
            // A disk with a tree is found by its tree's entries, its root's among them.
            const bool root_of_a_tree = read == &entry && disk.record.tree_scope != TreeScope::none;
            if (read != nullptr && !root_of_a_tree) {
                reading = take(disk, static_cast<int>(std::get<std::int64_t>(position)), *read);
            }
        }
    }
    if (auto fault = connection_->exec("CLOSE found", "find entries")) {
        return error_of(*fault);
    }
    return std::nullopt;
}

std::variant<std::vector<TextMatch>, StoreError> PgStore::find_text(std::string_view word)
{
    const auto pattern = like_pattern_of(word);
    std::vector<PqValue> values;
    if (pattern) {
        values.push_back(text_value(*pattern));
    }
    auto disks = connection_->query("SELECT " + disk_list() + " FROM disks WHERE " +
                                        text_condition("ILIKE", "$1::text", pattern.has_value()) + " ORDER BY number",
                                    values, "find the disks' texts");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    std::vector<TextMatch> found;
    for (int row = 0; row < rows.rows(); ++row) {
        StoredDisk disk;
        if (auto problem = read_disk(rows, row, 0, disk)) {
            return *problem;
        }
        if (auto match = text_match(disk, word)) {
            found.push_back(std::move(*match));
        }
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

namespace {

// The copies of one disk ($1) on the bases asked for ($2 its image, $3 its
// files, $4 its root entries), a row a disk with its basis (0, 1, 2), the
// disk itself among them, as the SQLite store finds them: its image's
// records by the index of their SHA-256; its files' text compared with
// that of each disk that holds the one of its files that the fewest disks
// hold (counted up to a bound, by the index of the files' SHA-256); its
// root entries' text with that of each disk of the root alone that holds
// its first root entry; of the files and the root entries every disk
// compared, with the number of its text among them (a copy of any of them
// holds the file or the entry too, so its group is whole here), so that
// none of them needs comparing again.
constexpr const char* alike_of_disk_sql =
    "WITH pivot AS ("
    " SELECT m.sha256 FROM tree_entries AS m WHERE m.disk = $1::bigint AND (m.attributes & 24) = 0"
    "  AND m.sha256 <> ''"
    " ORDER BY (SELECT count(*) FROM (SELECT 1 FROM tree_entries AS o WHERE o.sha256 = m.sha256 LIMIT 64) AS l),"
    "  m.sha256 LIMIT 1),"
    " file_texts AS (SELECT c.disk, (SELECT string_agg(t.line, E'\\n' ORDER BY t.line) FROM ("
    "  SELECT (path || E'\\t' || coalesce(sha256, '')) COLLATE \"C\" AS line FROM tree_entries"
    "  WHERE disk = c.disk AND (attributes & 24) = 0) AS t) AS files"
    "  FROM (SELECT DISTINCT disk FROM tree_entries"
    "   WHERE $3::boolean AND sha256 = (SELECT sha256 FROM pivot) AND (attributes & 24) = 0) AS c),"
    " first AS (SELECT name, ext, size, date, time FROM entries WHERE disk = $1::bigint AND (attributes & 8) = 0"
    "  AND disk IN (SELECT number FROM disks WHERE tree_scope IS NULL OR tree_scope = 'root')"
    "  ORDER BY position LIMIT 1),"
    " entry_texts AS (SELECT c.disk, (SELECT string_agg(t.line, E'\\n' ORDER BY t.line) FROM ("
    "  SELECT (name || E'\\t' || ext || E'\\t' || size || E'\\t' || date || E'\\t' || time) COLLATE \"C\" AS line"
    "  FROM entries WHERE disk = c.disk AND (attributes & 8) = 0) AS t) AS files"
    "  FROM (SELECT DISTINCT e.disk FROM entries AS e CROSS JOIN first AS f"
    "   WHERE $4::boolean AND e.name = f.name AND e.ext = f.ext AND e.size = f.size AND e.date = f.date"
    "   AND e.time = f.time AND (e.attributes & 8) = 0"
    "   AND e.disk IN (SELECT number FROM disks WHERE tree_scope IS NULL OR tree_scope = 'root')) AS c)"
    "SELECT 0, 0::bigint, number FROM disks WHERE $2::boolean AND source_sha256 <> ''"
    " AND source_sha256 = (SELECT source_sha256 FROM disks WHERE number = $1::bigint)"
    " UNION ALL SELECT 1, dense_rank() OVER (ORDER BY files), disk FROM file_texts"
    " UNION ALL SELECT 2, dense_rank() OVER (ORDER BY files), disk FROM entry_texts"
    " ORDER BY 1, 2, 3";

}  // namespace

std::variant<std::optional<CopyGroup>, StoreError> PgStore::copies_of(std::int64_t number)
{
    const ServerSnapshot snapshot(*connection_);
    if (snapshot.fault()) {
        return error_of(*snapshot.fault());
    }
    const auto alike = [&](std::int64_t disk, std::span<const CopyBasis> bases,
                           std::vector<AlikeDisks>& found) -> std::optional<StoreError> {
        const auto asked = [&](CopyBasis basis) {
            return text_value(std::find(bases.begin(), bases.end(), basis) != bases.end() ? "true" : "false");
        };
        const std::vector<PqValue> values{text_value(std::to_string(disk)), asked(CopyBasis::image),
                                          asked(CopyBasis::files), asked(CopyBasis::root_entries)};
        auto fetched = connection_->query(alike_of_disk_sql, values, "find the copies of a disk");
        if (auto* fault = std::get_if<ServerFault>(&fetched)) {
            return error_of(*fault);
        }
        const auto& rows = std::get<PqResult>(fetched);
        constexpr std::array by_row{CopyBasis::image, CopyBasis::files, CopyBasis::root_entries};
        // A row a disk: its basis, the number of its text, the disk; one
        // group a basis and text, in that order.
        std::optional<std::pair<std::int64_t, std::int64_t>> group_key;
        for (int row = 0; row < rows.rows(); ++row) {
            auto basis = rows.integer(row, 0);
            auto text = rows.integer(row, 1);
            auto copy = rows.integer(row, 2);
            for (auto* value : {&basis, &text, &copy}) {
                if (auto* problem = std::get_if<std::string>(value)) {
                    return unreadable(*problem);
                }
            }
            const auto at = static_cast<std::size_t>(std::get<std::int64_t>(basis));
            if (at >= by_row.size()) {
                continue;
            }
            const std::pair key{std::get<std::int64_t>(basis), std::get<std::int64_t>(text)};
            if (group_key != key) {
                found.push_back(AlikeDisks{by_row[at], {}});
                group_key = key;
            }
            found.back().numbers.push_back(std::get<std::int64_t>(copy));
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
    std::string numbers = "{";
    for (const auto copy : group->numbers) {
        numbers += (numbers.size() > 1 ? "," : "") + std::to_string(copy);
    }
    const std::vector<PqValue> wanted{text_value(numbers + "}")};
    auto disks = connection_->query(
        "SELECT " + disk_list() + " FROM disks WHERE number = ANY($1::bigint[])" + " ORDER BY number", wanted,
        "read the copies of a disk");
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    CopyGroup one{{}, group->bases};
    for (int row = 0; row < rows.rows(); ++row) {
        if (auto problem = read_disk(rows, row, 0, one.disks.emplace_back())) {
            return *problem;
        }
    }
    return std::optional<CopyGroup>(std::move(one));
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
