#include "box/pg_store.hpp"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <map>
#include <type_traits>

#include "box/cp437_text.hpp"
#include "box/schema.hpp"
#include "box/stored_text.hpp"

namespace box {
namespace {

// The same number as the SQLite file's mark: the lock an upgrade holds.
constexpr const char* upgrade_lock = "SELECT pg_advisory_xact_lock(1415070328)";

PqValue text_value(std::string text)
{
    return {std::move(text), false};
}

PqValue number_value(std::int64_t number)
{
    return {std::to_string(number), false};
}

template <typename Value>
PqValue optional_value(const std::optional<Value>& value)
{
    if (!value) {
        return {};
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        return text_value(*value);
    } else {
        return number_value(static_cast<std::int64_t>(*value));
    }
}

// The host's bytes (a path, the station's name, an error's words) go in
// their stored form, which the server's UTF-8 takes whatever they are; the
// disk name, the volume label and the entries are text made from code page
// 437 already, which the search keys are made from as they stand.
std::vector<PqValue> disk_values(const DiskRecord& r)
{
    const bool no_error = r.outcome != Outcome::error;
    return {text_value(r.record_key),
            text_value(r.program),
            text_value(r.recorded_at),
            text_value(r.disk_name),
            text_value(std::string(outcome_name(r.outcome))),
            no_error ? PqValue{} : number_value(r.error_number),
            no_error ? PqValue{} : text_value(stored_text(r.error_detail)),
            text_value(r.source_kind),
            text_value(stored_text(r.source_path)),
            optional_value(r.source_size),
            text_value(r.source_sha256),
            optional_value(r.volume_label),
            optional_value(r.volume_serial),
            number_value(r.bytes_free),
            number_value(r.entry_count),
            text_value(stored_text(r.station))};
}

// The statement that keeps a disk whole: the disk, then its entries and its
// label from the number it got, or nothing at all when its key is kept
// already. Only the count of entries shapes the text; each value is a
// parameter.
std::string insert_statement(std::size_t entries, bool label)
{
    std::string sql =
        "WITH d AS (INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, error_number, "
        "error_detail, source_kind, source_path, source_size, source_sha256, volume_label, volume_serial, "
        "bytes_free, entry_count, station) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, "
        "$15, $16) ON CONFLICT (record_key) DO NOTHING RETURNING number)";
    int next = 17;
    // Each placeholder with its type, numbered in the order written.
    const auto marks = [&](std::initializer_list<const char*> types) {
        std::string row;
        for (const char* type : types) {
            row += (row.empty() ? "$" : ", $") + std::to_string(next++) + "::" + type;
        }
        return row;
    };
    if (entries > 0) {
        sql +=
            ", e AS (INSERT INTO entries (disk, position, name, ext, size, date, time, attributes, search_key, "
            "reversed_key) SELECT d.number, v.* FROM d, (VALUES ";
        for (std::size_t i = 0; i < entries; ++i) {
            sql += (i == 0 ? "(" : ", (") +
                   marks({"integer", "text", "text", "bigint", "integer", "integer", "integer", "text", "text"}) + ")";
        }
        sql += ") AS v)";
    }
    if (label) {
        sql += ", l AS (INSERT INTO labels (disk, printer_kind, bytes) SELECT d.number, " + marks({"text", "bytea"}) +
               " FROM d)";
    }
    return sql + " SELECT number FROM d";
}

std::vector<PqValue> insert_values(const DiskRecord& r)
{
    auto values = disk_values(r);
    std::int64_t position = 0;
    for (const auto& e : r.entries) {
        const std::string key = search_key(e.name, e.ext);
        values.push_back(number_value(++position));
        values.push_back(text_value(e.name));
        values.push_back(text_value(e.ext));
        values.push_back(number_value(e.size));
        values.push_back(number_value(e.date));
        values.push_back(number_value(e.time));
        values.push_back(number_value(e.attributes));
        values.push_back(text_value(key));
        values.push_back(text_value(reversed_key(key)));
    }
    if (!r.label_bytes.empty()) {
        values.push_back(text_value(r.printer_kind));
        values.push_back({std::string(r.label_bytes.begin(), r.label_bytes.end()), true});
    }
    return values;
}

template <typename Value>
std::optional<Value> optional_column(const PqResult& rows, int row, int column)
{
    if (rows.is_null(row, column)) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        return rows.text(row, column);
    } else {
        return static_cast<Value>(rows.integer(row, column));
    }
}

StoredDisk disk_from_row(const PqResult& rows, int row)
{
    StoredDisk disk;
    disk.number = rows.integer(row, 0);
    DiskRecord& r = disk.record;
    r.record_key = rows.text(row, 1);
    r.program = rows.text(row, 2);
    r.recorded_at = rows.text(row, 3);
    r.disk_name = rows.text(row, 4);
    r.outcome = outcome_named(rows.text(row, 5)).value_or(Outcome::error);
    r.error_number = static_cast<int>(rows.integer(row, 6));
    r.error_detail = original_bytes(rows.text(row, 7));
    r.source_kind = rows.text(row, 8);
    r.source_path = original_bytes(rows.text(row, 9));
    r.source_size = optional_column<std::uint64_t>(rows, row, 10);
    r.source_sha256 = rows.text(row, 11);
    r.volume_label = optional_column<std::string>(rows, row, 12);
    r.volume_serial = optional_column<std::uint32_t>(rows, row, 13);
    r.bytes_free = rows.integer(row, 14);
    r.entry_count = static_cast<int>(rows.integer(row, 15));
    r.station = original_bytes(rows.text(row, 16));
    return disk;
}

CatalogedEntry entry_from_row(const PqResult& rows, int row, int first)
{
    return {rows.text(row, first),
            rows.text(row, first + 1),
            static_cast<std::uint32_t>(rows.integer(row, first + 2)),
            static_cast<std::uint16_t>(rows.integer(row, first + 3)),
            static_cast<std::uint16_t>(rows.integer(row, first + 4)),
            static_cast<std::uint8_t>(rows.integer(row, first + 5))};
}

bool all_digits(std::string_view text)
{
    return !text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The server side of the schema steps: the version in the table box_schema,
// an upgrade in a transaction that holds an advisory lock, so that two
// stations starting on an empty database make its tables once.
class PgSchemaSession final : public SchemaSession {
public:
    explicit PgSchemaSession(PqConnection& connection) : connection_(connection) {}

    [[nodiscard]] const SchemaDialect& dialect() const override { return postgresql_dialect(); }

    bool exec(const std::string& sql) override { return kept(connection_.exec(sql)); }

    bool each_row(const std::string& sql, int columns,
                  const std::function<bool(std::span<const std::string>)>& take) override
    {
        auto answered = connection_.query(sql, {});
        if (auto* fault = std::get_if<ServerFault>(&answered)) {
            return kept(*fault);
        }
        const auto& rows = std::get<PqResult>(answered);
        std::vector<std::string> row;
        for (int r = 0; r < rows.rows(); ++r) {
            row.clear();
            for (int column = 0; column < columns; ++column) {
                row.push_back(rows.text(r, column));
            }
            if (!take(row)) {
                return false;
            }
        }
        return true;
    }

    bool run(const std::string& sql, std::span<const std::string> values) override
    {
        std::vector<PqValue> bound;
        for (const auto& value : values) {
            bound.push_back(text_value(value));
        }
        auto answered = connection_.query(sql, bound);
        const auto* fault = std::get_if<ServerFault>(&answered);
        return fault == nullptr || kept(*fault);
    }

    [[nodiscard]] std::optional<int> version() override
    {
        // Read from pg_tables with the statement's own snapshot (not the
        // catalogue cache), so that a station that waited on the upgrade
        // lock sees the tables another one just made.
        auto tables = connection_.query(
            "SELECT count(*) FILTER (WHERE tablename = 'box_schema') > 0, count(*) FILTER (WHERE tablename = 'disks') "
            "> 0 "
            "FROM pg_catalog.pg_tables WHERE schemaname = current_schema()",
            {});
        if (auto* fault = std::get_if<ServerFault>(&tables)) {
            kept(*fault);
            return std::nullopt;
        }
        const auto& found = std::get<PqResult>(tables);
        if (found.text(0, 0) != "t") {
            if (found.text(0, 1) == "t") {
                kept(ServerFault{false, "not a box catalogue (a table disks of another program)"});
                return std::nullopt;
            }
            return 0;
        }
        auto number = connection_.query("SELECT max(version) FROM box_schema", {});
        if (auto* fault = std::get_if<ServerFault>(&number)) {
            kept(*fault);
            return std::nullopt;
        }
        return static_cast<int>(std::get<PqResult>(number).integer(0, 0));
    }

    bool set_version(int version) override
    {
        // The number is the program's own.
        return exec(
            "CREATE TABLE IF NOT EXISTS box_schema (version INTEGER NOT NULL); DELETE FROM box_schema; "
            "INSERT INTO box_schema (version) VALUES (" +
            std::to_string(version) + ")");
    }

    bool begin_upgrade() override { return exec(std::string("BEGIN; ") + upgrade_lock); }
    bool commit() override { return exec("COMMIT"); }
    void roll_back() override { static_cast<void>(connection_.exec("ROLLBACK")); }
    [[nodiscard]] StoreError error() const override { return {EIO, fault_.message}; }
    [[nodiscard]] const ServerFault& fault() const { return fault_; }

private:
    bool kept(const std::optional<ServerFault>& fault)
    {
        if (fault) {
            fault_ = *fault;
        }
        return !fault;
    }

    PqConnection& connection_;
    ServerFault fault_;
};

std::string newer_schema(int version)
{
    return "made by a newer program (schema " + std::to_string(version) + "; this one reads up to " +
           std::to_string(current_schema_version()) + ")";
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

std::variant<std::unique_ptr<PgStore>, ServerFault> PgStore::open(const PqApi& api, const std::string& conninfo,
                                                                  const std::string& shown, Creation creation,
                                                                  ServerTimes times)
{
    auto connected = PqConnection::connect(api, conninfo, times);
    if (auto* fault = std::get_if<ServerFault>(&connected)) {
        return ServerFault{fault->away, shown + ": " + fault->message};
    }
    auto connection = std::move(std::get<std::unique_ptr<PqConnection>>(connected));
    PgSchemaSession session(*connection);
    const auto version = session.version();
    if (!version) {
        return ServerFault{session.fault().away, shown + ": " + session.fault().message};
    }
    if (*version > current_schema_version()) {
        return ServerFault{false, shown + ": " + newer_schema(*version)};
    }
    if (*version == 0 && creation == Creation::refused) {
        return ServerFault{false, shown +
                                      ": no box catalogue in this database yet (tagbox add or sync, or a label "
                                      "run, makes its tables)"};
    }
    if (const auto problem = upgrade_to(session, current_schema_version())) {
        return ServerFault{session.fault().away, shown + ": " + problem->message};
    }
    return std::make_unique<PgStore>(std::move(connection), shown);
}

PgStore::PgStore(std::unique_ptr<PqConnection> connection, std::string shown)
    : connection_(std::move(connection)), shown_(std::move(shown))
{
}

StoreError PgStore::error_of(const ServerFault& fault) const
{
    return {fault.away ? EHOSTUNREACH : EIO, shown_ + ": " + fault.message, fault.record_refused};
}

std::variant<std::int64_t, StoreError> PgStore::add(const DiskRecord& record)
{
    const auto values = insert_values(record);
    auto inserted = connection_->query(insert_statement(record.entries.size(), !record.label_bytes.empty()), values);
    if (auto* fault = std::get_if<ServerFault>(&inserted)) {
        return error_of(*fault);
    }
    if (std::get<PqResult>(inserted).rows() == 1) {
        return std::get<PqResult>(inserted).integer(0, 0);
    }
    // Kept already: sent before, its answer lost.
    const std::vector<PqValue> key{text_value(record.record_key)};
    auto known = connection_->query("SELECT number FROM disks WHERE record_key = $1", key);
    if (auto* fault = std::get_if<ServerFault>(&known)) {
        return error_of(*fault);
    }
    if (std::get<PqResult>(known).rows() != 1) {
        return StoreError{EIO, shown_ + ": the record " + record.record_key + " was neither kept nor found"};
    }
    return std::get<PqResult>(known).integer(0, 0);
}

bool PgStore::fill_whole(StoredDisk& disk, std::optional<StoreError>& problem)
{
    const std::vector<PqValue> number{number_value(disk.number)};
    auto entries = connection_->query(
        std::string("SELECT ") + entry_columns + " FROM entries WHERE disk = $1 ORDER BY position", number);
    if (auto* fault = std::get_if<ServerFault>(&entries)) {
        problem = error_of(*fault);
        return false;
    }
    const auto& rows = std::get<PqResult>(entries);
    for (int row = 0; row < rows.rows(); ++row) {
        disk.record.entries.push_back(entry_from_row(rows, row, 0));
    }
    auto label = connection_->query("SELECT printer_kind, bytes FROM labels WHERE disk = $1", number);
    if (auto* fault = std::get_if<ServerFault>(&label)) {
        problem = error_of(*fault);
        return false;
    }
    if (std::get<PqResult>(label).rows() == 1) {
        disk.record.printer_kind = std::get<PqResult>(label).text(0, 0);
        disk.record.label_bytes = std::get<PqResult>(label).bytes(0, 1);
    }
    return true;
}

std::optional<StoreError> PgStore::each_disk(bool whole, const std::function<void(const StoredDisk&)>& take)
{
    auto disks = connection_->query(std::string("SELECT ") + disk_columns + " FROM disks ORDER BY number", {});
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    for (int row = 0; row < rows.rows(); ++row) {
        StoredDisk disk = disk_from_row(rows, row);
        std::optional<StoreError> problem;
        if (whole && !fill_whole(disk, problem)) {
            return problem;
        }
        take(disk);
    }
    return std::nullopt;
}

std::variant<std::vector<StoredDisk>, StoreError> PgStore::disks_called(std::string_view which)
{
    const bool by_number = all_digits(which);
    const std::vector<PqValue> value{text_value(std::string(which))};
    auto disks = connection_->query(
        std::string("SELECT ") + disk_columns + " FROM disks WHERE " +
            (by_number ? "number = $1::bigint" : "upper(disk_name COLLATE \"C\") = upper($1::text COLLATE \"C\")") +
            " ORDER BY number",
        value);
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    std::vector<StoredDisk> found;
    for (int row = 0; row < rows.rows(); ++row) {
        found.push_back(disk_from_row(rows, row));
        std::optional<StoreError> problem;
        if (!fill_whole(found.back(), problem)) {
            return *problem;
        }
    }
    return found;
}

std::variant<std::vector<FoundDisk>, StoreError> PgStore::find(std::span<const KeyPattern> patterns)
{
    std::map<std::int64_t, std::map<int, CatalogedEntry>> hits;
    for (const auto& pattern : patterns) {
        std::string condition;
        std::vector<PqValue> values;
        if (pattern.kind == KeyPattern::Kind::contains) {
            condition = "strpos(upper(e.name COLLATE \"C\"), $1) > 0 OR strpos(upper(e.ext COLLATE \"C\"), $1) > 0";
            values.push_back(text_value(pattern.text));
        } else if (pattern.reversed_suffix.size() > pattern.prefix.size()) {
            // The reversed key's index: a pattern that starts with a wildcard.
            condition = "e.reversed_key LIKE $1";
            values.push_back(text_value(like_pattern(pattern.text, true)));
        } else {
            condition = "e.search_key LIKE $1";
            values.push_back(text_value(like_pattern(pattern.text, false)));
        }
        auto matching = connection_->query(
            std::string("SELECT e.disk, e.position, ") + entry_columns + " FROM entries AS e WHERE " + condition,
            values);
        if (auto* fault = std::get_if<ServerFault>(&matching)) {
            return error_of(*fault);
        }
        const auto& rows = std::get<PqResult>(matching);
        for (int row = 0; row < rows.rows(); ++row) {
            hits[rows.integer(row, 0)].emplace(static_cast<int>(rows.integer(row, 1)), entry_from_row(rows, row, 2));
        }
    }
    std::vector<FoundDisk> found;
    if (hits.empty()) {
        return found;
    }
    std::string numbers = "{";
    for (const auto& [number, entries] : hits) {
        numbers += (numbers.size() > 1 ? "," : "") + std::to_string(number);
    }
    const std::vector<PqValue> wanted{text_value(numbers + "}")};
    auto disks = connection_->query(
        std::string("SELECT ") + disk_columns + " FROM disks WHERE number = ANY($1::bigint[]) ORDER BY number", wanted);
    if (auto* fault = std::get_if<ServerFault>(&disks)) {
        return error_of(*fault);
    }
    const auto& rows = std::get<PqResult>(disks);
    for (int row = 0; row < rows.rows(); ++row) {
        FoundDisk one{disk_from_row(rows, row), {}};
        for (auto& [position, entry] : hits[one.disk.number]) {
            one.matches.emplace_back(position, std::move(entry));
        }
        found.push_back(std::move(one));
    }
    return found;
}

}  // namespace box
