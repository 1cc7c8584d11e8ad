// The server side of the schema steps and the opening of a server
// catalogue: the version in the table box_schema, an upgrade in a
// transaction that holds an advisory lock.
#include <cerrno>
#include <string>
#include <vector>

#include "box/pg_store.hpp"
#include "box/schema.hpp"

namespace box {
namespace {

// The same number as the SQLite file's mark: the lock an upgrade holds.
constexpr const char* upgrade_lock = "SELECT pg_advisory_xact_lock(1415070328)";

// The server side of the schema steps: the version in the table box_schema,
// an upgrade in a transaction that holds an advisory lock, so that two
// stations starting on an empty database make its tables once.
class PgSchemaSession final : public SchemaSession {
public:
    // The connection is borrowed and must outlive the session.
    explicit PgSchemaSession(PqConnection& connection) : connection_(connection) {}

    [[nodiscard]] const SchemaDialect& dialect() const override { return postgresql_dialect(); }

    // The fault goes through fault_, where error() and fault() find it after the call has answered
    // false.
    bool exec(const std::string& sql) override { return fault_.kept(connection_.exec(sql)); }

    bool each_row(const std::string& sql, int columns,
                  const std::function<bool(std::span<const std::string>)>& take) override
    {
        // The whole result is fetched before `take` sees its first row.
        auto answered = connection_.query(sql, {});
        if (auto* fault = std::get_if<ServerFault>(&answered)) {
            return fault_.kept(*fault);
        }
        const auto& rows = std::get<PqResult>(answered);
        std::vector<std::string> row;
        for (int r = 0; r < rows.rows(); ++r) {
            // One vector serves all the rows, so `take` must copy what it wants to keep: its span
            // is overwritten by the next row.
            row.clear();
            for (int column = 0; column < columns; ++column) {
                row.push_back(rows.text(r, column));
            }
            // A stop asked for by `take` also answers false, but records no fault.
            if (!take(row)) {
                return false;
            }
        }
        return true;
    }

    // The values travel as bound parameters, apart from the SQL text, so quotes in them need no
    // escaping.
    bool run(const std::string& sql, std::span<const std::string> values) override
    {
        std::vector<PqValue> bound;
        for (const auto& value : values) {
            bound.push_back({value, false});
        }
        auto answered = connection_.query(sql, bound);
        const auto* fault = std::get_if<ServerFault>(&answered);
        return fault == nullptr || fault_.kept(*fault);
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
            fault_.kept(*fault);
            return std::nullopt;
        }
        const auto& found = std::get<PqResult>(tables);
        // The server writes a true boolean as t. Neither table present means version 0, a database
        // still to be filled; a table disks without box_schema is an error, so that no upgrade is
        // tried on another program's tables.
        if (found.text(0, 0) != "t") {
            if (found.text(0, 1) == "t") {
                fault_.kept(ServerFault{false, "not a box catalogue (a table disks of another program)"});
                return std::nullopt;
            }
            return 0;
        }
        // max over an empty table is NULL, which coalesce turns into 0, so a box_schema without a
        // row also reads as version 0.
        auto number =
            connection_.query("SELECT coalesce(max(version), 0) FROM box_schema", {}, "read the schema version");
        if (auto* fault = std::get_if<ServerFault>(&number)) {
            fault_.kept(*fault);
            return std::nullopt;
        }
        auto read = std::get<PqResult>(number).integer(0, 0);
        if (auto* problem = std::get_if<std::string>(&read)) {
            fault_.kept(ServerFault{false, *problem});
            return std::nullopt;
        }
        return static_cast<int>(std::get<std::int64_t>(read));
    }

    // Emptying the table before the insert keeps it at a single row, however many steps have set a
    // version.
    bool set_version(int version) override
    {
        // The number is the program's own.
        return exec(
            "CREATE TABLE IF NOT EXISTS box_schema (version INTEGER NOT NULL); DELETE FROM box_schema; "
            "INSERT INTO box_schema (version) VALUES (" +
            std::to_string(version) + ")");
    }

    // BEGIN must come first, because the lock belongs to the transaction: taken outside one, it
    // would be gone as soon as its statement ended. A second station waits here until the first
    // commits or rolls back, which frees the lock without a step of its own.
    bool begin_upgrade() override { return exec(std::string("BEGIN; ") + upgrade_lock); }
    bool commit() override { return exec("COMMIT"); }
    // Goes past fault_ on purpose: the fault that led to the rollback stays the one error()
    // reports, even if the rollback fails too.
    void roll_back() override { static_cast<void>(connection_.exec("ROLLBACK")); }
    // The code is EIO for every fault; the message carries the difference.
    [[nodiscard]] StoreError error() const override { return {EIO, fault_.last().message}; }
    // Gives open the `away` flag, which error() does not pass on.
    [[nodiscard]] const ServerFault& fault() const { return fault_.last(); }

private:
    PqConnection& connection_;
    LastFault fault_;
};

std::string newer_schema(int version)
{
    return "made by a newer program (schema " + std::to_string(version) + "; this one reads up to " +
           std::to_string(current_schema_version()) + ")";
}

}  // namespace

// Connects, reads the version, turns away what it must not touch, upgrades, and only then builds
// the store. Each fault is prefixed with `shown` instead of the connection string, which can hold
// a password.
std::variant<std::unique_ptr<PgStore>, ServerFault> PgStore::open(const PqApi& api, const std::string& conninfo,
                                                                  const std::string& shown, Creation creation,
                                                                  ServerTimes times)
{
    auto connected = PqConnection::connect(api, conninfo, times);
    if (auto* fault = std::get_if<ServerFault>(&connected)) {
        return ServerFault{fault->away, shown + ": " + fault->message};
    }
    auto connection = std::move(std::get<std::unique_ptr<PqConnection>>(connected));
    // The session refers to the connection object, not to the unique_ptr, so it needs the object
    // alive through the upgrade; the pointer is moved into the store only after the session's last
    // use.
    PgSchemaSession session(*connection);
    const auto version = session.version();
    if (!version) {
        return ServerFault{session.fault().away, shown + ": " + session.fault().message};
    }
    // Tested before any upgrade, so a catalogue from a newer program is left as it is.
    if (*version > current_schema_version()) {
        return ServerFault{false, shown + ": " + newer_schema(*version)};
    }
    // Refusing creation concerns version 0 alone: an older catalogue, say version 1, still goes on
    // to the upgrade.
    if (*version == 0 && creation == Creation::refused) {
        return ServerFault{false, shown +
                                      ": no box catalogue in this database yet (tagbox add or sync, or a label "
                                      "run, makes its tables)"};
    }
    if (const auto problem = upgrade_to(session, current_schema_version())) {
        return ServerFault{session.fault().away, shown + ": " + problem->message};
    }
    // The index may be absent even after a good upgrade, so the store is told what the database
    // really has instead of taking it for granted.
    auto indexed = connection->query(
        "SELECT count(*) FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() AND indexname = "
        "'entries_by_trigrams'",
        {}, "look up the trigram indexes");
    if (auto* fault = std::get_if<ServerFault>(&indexed)) {
        return ServerFault{fault->away, shown + ": " + fault->message};
    }
    // The count arrives as text, hence the comparison with a string.
    const bool by_trigrams = std::get<PqResult>(indexed).text(0, 0) != "0";
    auto store = std::make_unique<PgStore>(std::move(connection), shown);
    store->words_by_trigrams_ = by_trigrams;
    // `version` is the number read before the upgrade, so tables made from nothing (0) count as
    // upgraded too.
    store->upgraded_ = *version < current_schema_version();
    return store;
}

}  // namespace box
