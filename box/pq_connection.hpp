// A connection to a PostgreSQL server through libpq, each step bound in
// time: the connection is made without blocking within ServerTimes::connect,
// and a statement sent without blocking, its answer awaited on the socket
// until a deadline, so that a server gone away or silent (stopped, its
// network dropped mid-run) costs a label a few seconds at most. A
// connection that missed a deadline or lost its server is given up; every
// value goes as a bound parameter.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "box/pq_api.hpp"
#include "box/row_codec.hpp"

namespace box {

struct ServerTimes {
    // The connection made within this (libpq takes at least 2), or within
    // PGCONNECT_TIMEOUT when that is shorter; nothing makes it longer.
    std::chrono::seconds connect{3};
    std::chrono::milliseconds statement{5'000};  // a statement sent until its answer is in
};

// What went wrong on a server: `away` when it could not be reached or was
// lost (the records wait for it), else the server refused (a login, a
// statement), with libpq's or the server's words; `record_refused` when the
// server blamed the values of the statement (the record, not the server).
struct ServerFault {
    bool away = false;
    std::string message;
    bool record_refused = false;
    std::string sqlstate{};  // the server's code for the error, when it gave one
};

// The last fault of a run of statements, for the error said after them:
// kept() takes a statement's outcome and tells whether it went through.
class LastFault {
public:
    bool kept(const std::optional<ServerFault>& fault)
    {
        if (fault) {
            last_ = *fault;
        }
        return !fault;
    }
    [[nodiscard]] const ServerFault& last() const { return last_; }

private:
    ServerFault last_;
};

// One value for $N: text, NULL, or bytes sent as they are.
struct PqValue {
    std::optional<std::string> text;
    bool bytes = false;
};

class PqResult {
public:
    // `statement`: what names the statement in the errors of its values.
    PqResult(const PqApi& api, PGresult* result, std::string statement = {})
        : api_(&api), result_(result), statement_(std::move(statement))
    {
    }
    PqResult(PqResult&& other) noexcept
        : api_(other.api_), result_(std::exchange(other.result_, nullptr)), statement_(std::move(other.statement_))
    {
    }
    PqResult& operator=(PqResult&& other) noexcept;
    PqResult(const PqResult&) = delete;
    ~PqResult();

    // Whether it holds a result (one moved from holds none).
    [[nodiscard]] bool held() const { return result_ != nullptr; }
    [[nodiscard]] int rows() const;
    [[nodiscard]] bool is_null(int row, int column) const;
    [[nodiscard]] std::string text(int row, int column) const;
    // The value as the server sent it: NULL or text.
    [[nodiscard]] ColumnValue value(int row, int column) const;
    // The number of an integer column; or, naming the statement and the
    // column, why the value is none.
    [[nodiscard]] std::variant<std::int64_t, std::string> integer(int row, int column) const;
    // The bytes of a bytea column, as libpq decodes them; or why not.
    [[nodiscard]] std::variant<std::vector<std::uint8_t>, std::string> bytes(int row, int column) const;
    // Reads `record` from the columns from `first` on, as the fields are
    // ordered; or, naming the statement and the column, why not.
    template <typename Record>
    [[nodiscard]] std::optional<std::string> read(Record& record, std::span<const Field<Record>> fields, int row,
                                                  int first) const
    {
        auto problem = read_fields(record, fields, first, [&](int at) { return value(row, at); });
        return problem ? std::optional<std::string>(statement_ + ": " + *problem) : std::nullopt;
    }
    [[nodiscard]] const std::string& statement() const { return statement_; }

private:
    const PqApi* api_ = nullptr;
    PGresult* result_ = nullptr;
    std::string statement_;
};

class PqConnection {
public:
    // A connection for `conninfo` (a URI or key=value words; PGHOST, ~/.pgpass
    // and the rest as libpq reads them).
    [[nodiscard]] static std::variant<std::unique_ptr<PqConnection>, ServerFault> connect(const PqApi& api,
                                                                                          const std::string& conninfo,
                                                                                          ServerTimes times);
    PqConnection(const PqApi& api, PGconn* connection, ServerTimes times);
    ~PqConnection();
    PqConnection(const PqConnection&) = delete;
    PqConnection& operator=(const PqConnection&) = delete;

    // One statement with its values; its rows. A fault, and a value of the
    // rows, names the statement: `name`, or the SQL's first words.
    [[nodiscard]] std::variant<PqResult, ServerFault> query(const std::string& sql, std::span<const PqValue> values,
                                                            std::string_view name = {});
    // Statements that take no values.
    [[nodiscard]] std::optional<ServerFault> exec(const std::string& sql, std::string_view name = {});
    // Whether it was given up: a statement missed its deadline or the server was lost.
    [[nodiscard]] bool lost() const { return lost_; }

private:
    bool connected_by(std::chrono::steady_clock::time_point deadline);
    std::variant<PqResult, ServerFault> answer(const std::string& statement);
    bool wait_for(short events, std::chrono::steady_clock::time_point deadline);
    ServerFault give_up(const std::string& why);

    const PqApi& api_;
    PGconn* connection_;
    ServerTimes times_;
    bool lost_ = false;
};

}  // namespace box
