#include "box/pq_connection.hpp"

#include <poll.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace box {
namespace {

using Clock = std::chrono::steady_clock;

// libpq ends its messages with a newline, which would break up a longer sentence; only the end is
// cut, and a null text gives an empty string.
std::string trimmed(const char* text)
{
    std::string words = text != nullptr ? text : "";
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) {
        words.pop_back();
    }
    return words;
}

// What the station sets before the caller's words, which may set any of
// it again: the time-outs, keepalives that notice a network gone quiet,
// the text encoding the catalogue keeps, the name the server lists it by.
struct Setting {
    const char* keyword;
    std::string value;
};

// The time a connection is given: the program's own, or PGCONNECT_TIMEOUT
// when that is shorter. Nothing lengthens it: neither a larger or zero
// PGCONNECT_TIMEOUT nor connect_timeout in the caller's words, which libpq
// would take for the whole bound, since the connection is made here
// without blocking and given up at this deadline.
std::chrono::seconds connect_bound(ServerTimes times)
{
    const char* environment = std::getenv("PGCONNECT_TIMEOUT");
    const std::string_view said = environment != nullptr ? environment : "";
    long seconds = 0;
    const auto [end, error] = std::from_chars(said.data(), said.data() + said.size(), seconds);
    if (error == std::errc() && end == said.data() + said.size() && seconds > 0 && seconds < times.connect.count()) {
        return std::chrono::seconds(seconds);
    }
    return times.connect;
}

std::vector<Setting> settings_for(const std::string& conninfo, ServerTimes times)
{
    std::vector<Setting> settings;
    settings.push_back({"connect_timeout", std::to_string(connect_bound(times).count())});
    settings.push_back({"keepalives", "1"});
    settings.push_back({"keepalives_idle", "5"});
    settings.push_back({"keepalives_interval", "2"});
    settings.push_back({"keepalives_count", "2"});
    settings.push_back({"client_encoding", "UTF8"});
    settings.push_back({"application_name", "tagscr"});
    settings.push_back({"dbname", conninfo});  // expanded: the caller's words
    return settings;
}

bool server_answered_ping(const PqApi& api, const std::vector<const char*>& keywords,
                          const std::vector<const char*>& values)
{
    constexpr int expand_dbname = 1;
    return api.ping_params(keywords.data(), values.data(), expand_dbname) == PQPING_OK;
}

// Whether an error's SQLSTATE blames the values of the statement: a data
// exception (22: a value that is no text of the server's encoding, out of
// range), an integrity constraint (23: a CHECK, a foreign key), a limit of
// the server (54: a row too large). Any other refusal (no right to write,
// a read-only server, a lock or a deadlock, a shortage of resources) would
// meet every record alike.
bool refuses_the_values(const char* sqlstate)
{
    const std::string_view state = sqlstate != nullptr ? sqlstate : "";
    return state.starts_with("22") || state.starts_with("23") || state.starts_with("54");
}

}  // namespace

PqResult::~PqResult()
{
    if (result_ != nullptr) {
        api_->clear(result_);
    }
}

PqResult& PqResult::operator=(PqResult&& other) noexcept
{
    if (this != &other) {
        if (result_ != nullptr) {
            api_->clear(result_);
        }
        api_ = other.api_;
        result_ = std::exchange(other.result_, nullptr);
        statement_ = std::move(other.statement_);
    }
    return *this;
}

// An empty holder, such as one moved from, has no rows, so a loop over it does nothing.
int PqResult::rows() const
{
    return result_ != nullptr ? api_->ntuples(result_) : 0;
}

bool PqResult::is_null(int row, int column) const
{
    return api_->get_is_null(result_, row, column) == 1;
}

std::string PqResult::text(int row, int column) const
{
    // A NULL has length 0 and reads as an empty string here; is_null tells the two apart.
    return {api_->get_value(result_, row, column), static_cast<std::size_t>(api_->get_length(result_, row, column))};
}

ColumnValue PqResult::value(int row, int column) const
{
    return is_null(row, column) ? ColumnValue{} : ColumnValue{text(row, column)};
}

std::variant<std::int64_t, std::string> PqResult::integer(int row, int column) const
{
    const char* name = api_->field_name(result_, column);
    const Column integer_column{name != nullptr ? name : "?", ColumnType::integer, false, false};
    auto checked = checked_value(integer_column, value(row, column));
    if (auto* problem = std::get_if<std::string>(&checked)) {
        return statement_ + ": " + *problem;
    }
    return std::get<std::int64_t>(std::get<ColumnValue>(checked));
}

std::variant<std::vector<std::uint8_t>, std::string> PqResult::bytes(int row, int column) const
{
    std::size_t length = 0;
    const auto* escaped = reinterpret_cast<const unsigned char*>(api_->get_value(result_, row, column));
    unsigned char* decoded = is_null(row, column) ? nullptr : api_->unescape_bytea(escaped, &length);
    if (decoded == nullptr) {
        const char* name = api_->field_name(result_, column);
        return statement_ + ": column " + (name != nullptr ? name : "?") + " holds no bytes that libpq can decode";
    }
    std::vector<std::uint8_t> bytes(decoded, decoded + length);
    api_->free_memory(decoded);
    return bytes;
}

std::variant<std::unique_ptr<PqConnection>, ServerFault> PqConnection::connect(const PqApi& api,
                                                                               const std::string& conninfo,
                                                                               ServerTimes times)
{
    const auto settings = settings_for(conninfo, times);
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const auto& setting : settings) {
        keywords.push_back(setting.keyword);
        values.push_back(setting.value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    constexpr int expand_dbname = 1;
    PGconn* connection = api.connect_start_params(keywords.data(), values.data(), expand_dbname);
    auto made = std::make_unique<PqConnection>(api, connection, times);
    if (connection == nullptr) {
        return ServerFault{true, "libpq: out of memory"};
    }
    const auto bound = connect_bound(times);
    if (!made->connected_by(Clock::now() + bound)) {
        return ServerFault{true, "the server did not answer within " + std::to_string(bound.count()) + " seconds"};
    }
    if (api.status(connection) != CONNECTION_OK) {
        const std::string said = trimmed(api.error_message(connection));
        // A server that answers but will not have us (a login, a database
        // that is not there) is refused; one that does not answer is away.
        const bool timed_out = said.find("timeout expired") != std::string::npos;
        const bool away = timed_out || !server_answered_ping(api, keywords, values);
        return ServerFault{away, said};
    }
    if (api.set_nonblocking(connection, 1) != 0) {
        return ServerFault{true, trimmed(api.error_message(connection))};
    }
    if (auto fault = made->exec("SET bytea_output = 'hex'; SET client_min_messages = warning")) {
        return *fault;
    }
    return made;
}

// Takes ownership of connection, which may be null; api is kept by reference and must outlive this
// object.
PqConnection::PqConnection(const PqApi& api, PGconn* connection, ServerTimes times)
    : api_(api), connection_(connection), times_(times)
{
}

// libpq's steps of making the connection, each awaited on its socket until
// the deadline; false when the deadline came first.
bool PqConnection::connected_by(Clock::time_point deadline)
{
    if (api_.status(connection_) == CONNECTION_BAD) {
        return true;  // refused before a step: the words, the memory
    }
    // The first step waits as for a write, as libpq asks.
    for (auto step = PGRES_POLLING_WRITING; step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED;
         step = api_.connect_poll(connection_)) {
        if (!wait_for(step == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

PqConnection::~PqConnection()
{
    if (connection_ != nullptr) {
        api_.finish(connection_);
    }
}

// Nothing sets lost_ back: a late answer to the abandoned statement could otherwise be taken for
// the answer to the next one.
ServerFault PqConnection::give_up(const std::string& why)
{
    lost_ = true;
    return {true, why};
}

bool PqConnection::wait_for(short events, Clock::time_point deadline)
{
    // Counted from the deadline each time, so repeated waits share one limit. Less than a
    // millisecond rounds to 0 and is over; a negative time would make poll wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return false;
    }
    pollfd watched{api_.socket(connection_), events, 0};
    // A socket error or hang-up also counts as ready; the caller's next libpq call then reports
    // it.
    return ::poll(&watched, 1, static_cast<int>(left)) > 0;
}

// The results of what was sent, until the last: the first that failed, or
// the last one.
std::variant<PqResult, ServerFault> PqConnection::answer(const std::string& statement)
{
    const auto deadline = Clock::now() + times_.statement;
    for (int flushed = api_.flush(connection_); flushed != 0; flushed = api_.flush(connection_)) {
        if (flushed < 0 || !wait_for(POLLOUT | POLLIN, deadline)) {
            return give_up("the server did not take the statement in time: " +
                           trimmed(api_.error_message(connection_)));
        }
        if (api_.consume_input(connection_) == 0) {
            return give_up(trimmed(api_.error_message(connection_)));
        }
    }
    PqResult kept(api_, nullptr, statement);
    std::optional<ServerFault> fault;
    for (;;) {
        while (api_.is_busy(connection_) == 1) {
            if (!wait_for(POLLIN, deadline)) {
                return give_up("the server did not answer in time");
            }
            if (api_.consume_input(connection_) == 0) {
                return give_up(trimmed(api_.error_message(connection_)));
            }
        }
        PGresult* result = api_.get_result(connection_);
        if (result == nullptr) {
            break;
        }
        PqResult held(api_, result, statement);
        const auto status = api_.result_status(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !fault) {
            const char* sqlstate = api_.result_error_field(result, PG_DIAG_SQLSTATE);
            fault = ServerFault{false, trimmed(api_.result_error_message(result)), refuses_the_values(sqlstate),
                                sqlstate != nullptr ? sqlstate : ""};
        }
        kept = std::move(held);
    }
    if (api_.status(connection_) != CONNECTION_OK) {
        return give_up(fault ? fault->message : trimmed(api_.error_message(connection_)));
    }
    if (fault) {
        return *fault;
    }
    if (!kept.held()) {
        return give_up(trimmed(api_.error_message(connection_)));
    }
    return kept;
}

namespace {

// A fault with the name of the statement it met before the words.
ServerFault of_statement(ServerFault fault, const std::string& statement)
{
    fault.message = statement + ": " + fault.message;
    return fault;
}

}  // namespace

std::variant<PqResult, ServerFault> PqConnection::query(const std::string& sql, std::span<const PqValue> values,
                                                        std::string_view name)
{
    const std::string statement = statement_name(sql, name);
    if (lost_) {
        return of_statement(ServerFault{true, "the connection to the server was lost"}, statement);
    }
    std::vector<const char*> texts;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const auto& value : values) {
        texts.push_back(value.text ? value.text->data() : nullptr);
        lengths.push_back(value.text ? static_cast<int>(value.text->size()) : 0);
        formats.push_back(value.bytes ? 1 : 0);
    }
    constexpr int text_results = 0;
    if (api_.send_query_params(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, texts.data(),
                               lengths.data(), formats.data(), text_results) == 0) {
        return of_statement(give_up(trimmed(api_.error_message(connection_))), statement);
    }
    auto answered = answer(statement);
    if (auto* fault = std::get_if<ServerFault>(&answered)) {
        return of_statement(std::move(*fault), statement);
    }
    return answered;
}

std::optional<ServerFault> PqConnection::exec(const std::string& sql, std::string_view name)
{
    const std::string statement = statement_name(sql, name);
    if (lost_) {
        return of_statement(ServerFault{true, "the connection to the server was lost"}, statement);
    }
    if (api_.send_query(connection_, sql.c_str()) == 0) {
        return of_statement(give_up(trimmed(api_.error_message(connection_))), statement);
    }
    auto answered = answer(statement);
    if (auto* fault = std::get_if<ServerFault>(&answered)) {
        return of_statement(std::move(*fault), statement);
    }
    return std::nullopt;
}

}  // namespace box
