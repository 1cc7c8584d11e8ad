/*
 * Keeps records in an SQLite file until a server takes them. The store is opened at first need and
 * then held for the object's life; keeping a record may create the file, counting never does.
 * send_to lists the record numbers, then handles each inside the store's remove_if, whose callback
 * decides by its answer whether the record leaves the file. Refused or unreadable records stay,
 * marked with a reason in a side table, while any other server error ends the sending.
 */
#include "box/pending_records.hpp"

#include <system_error>

#include "box/stored_text.hpp"

namespace box {
namespace {

// The marks of the set-aside records, made with the first; a mark goes
// with its record.
constexpr const char* set_aside_table =
    "CREATE TABLE IF NOT EXISTS set_aside (disk INTEGER PRIMARY KEY REFERENCES disks (number) ON DELETE CASCADE, "
    "reason TEXT NOT NULL)";

// The table exists only once a record has been marked, and a query naming it fails without it, so
// the readers of marks ask here first.
bool has_set_aside_table(SqliteDatabase& db)
{
    Statement table(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'set_aside'");
    return table.next_row() && table.integer(0) > 0;
}

// The reason kept for a record set aside: the first line of the words (a
// server's DETAIL after it repeats the whole row).
std::string reason_of(const std::string& words)
{
    // Without a line break, find gives npos and substr returns the whole text.
    return words.substr(0, words.find('\n'));
}

// What keeps a record read from this file from being sent as it was made:
// entries lost or gained in a damaged file.
std::optional<std::string> damage_of(const DiskRecord& record)
{
    if (record.entries.size() == static_cast<std::size_t>(record.entry_count)) {
        return std::nullopt;
    }
    return "damaged in this file: " + std::to_string(record.entries.size()) + " entries of " +
           std::to_string(record.entry_count) + " read";
}

}  // namespace

PendingRecords::PendingRecords(const SqliteApi& sqlite, std::filesystem::path path)
    : sqlite_(sqlite), path_(std::move(path))
{
}

// Once the store is open, `creation` no longer matters and the call succeeds at once.
std::optional<StoreError> PendingRecords::open(SqliteStore::Creation creation)
{
    if (store_) {
        return std::nullopt;
    }
    auto opened = SqliteStore::open(sqlite_, path_.string(), creation);
    if (auto* error = std::get_if<StoreError>(&opened)) {
        return *error;
    }
    store_ = std::move(std::get<std::unique_ptr<SqliteStore>>(opened));
    return std::nullopt;
}

std::optional<StoreError> PendingRecords::keep(const DiskRecord& record)
{
    if (auto problem = open(SqliteStore::Creation::allowed)) {
        return problem;
    }
    auto kept = store_->add(record);
    if (auto* error = std::get_if<StoreError>(&kept)) {
        return *error;
    }
    return std::nullopt;
}

// The store must be open already. The callers that ignore the result lose only the mark, not the
// record.
bool PendingRecords::mark(std::int64_t number, const std::string& reason)
{
    if (!store_->database().exec(set_aside_table)) {
        return false;
    }
    // Replacing lets a record refused again on a later sending carry its newest reason instead of
    // failing on the primary key.
    Statement marked(store_->database(), "INSERT OR REPLACE INTO set_aside (disk, reason) VALUES (?1, ?2)");
    return marked.bind(1, number) && marked.bind(2, stored_text(reason)) && marked.run();
}

std::optional<StoreError> PendingRecords::set_aside(const DiskRecord& record, const std::string& reason)
{
    if (auto problem = open(SqliteStore::Creation::allowed)) {
        return problem;
    }
    auto kept = store_->add(record);
    if (auto* error = std::get_if<StoreError>(&kept)) {
        return *error;
    }
    // Unmarked, it waits as any other: nothing is lost.
    static_cast<void>(mark(std::get<std::int64_t>(kept), reason_of(reason)));
    return std::nullopt;
}

std::variant<std::size_t, StoreError> PendingRecords::count(const char* sql)
{
    std::error_code missing;
    // A file that does not exist counts as zero records and is not made by asking. The error_code
    // form keeps exists from throwing.
    if (!store_ && !std::filesystem::exists(path_, missing)) {
        return std::size_t{0};
    }
    if (auto problem = open(SqliteStore::Creation::refused)) {
        return *problem;
    }
    Statement counted(store_->database(), sql, "count the records");
    if (!counted.next_row()) {
        return counted.error();
    }
    return static_cast<std::size_t>(counted.integer(0));
}

std::variant<std::size_t, StoreError> PendingRecords::waiting()
{
    return count("SELECT count(*) FROM disks");
}

std::variant<std::size_t, StoreError> PendingRecords::to_send()
{
    auto all = count("SELECT count(*) FROM disks");
    // The order of these tests matters: count can answer 0 with no store open, so the store is
    // touched only after a count above 0, which proves it open.
    if (!std::holds_alternative<std::size_t>(all) || std::get<std::size_t>(all) == 0 ||
        !has_set_aside_table(store_->database())) {
        return all;
    }
    return count("SELECT count(*) FROM disks WHERE number NOT IN (SELECT disk FROM set_aside)");
}

SendReport PendingRecords::send_to(BoxStore& server, std::chrono::steady_clock::time_point deadline)
{
    SendReport report;
    // This also opens the store; past the check for 0 below, store_ is set.
    const auto counted = waiting();
    if (const auto* error = std::get_if<StoreError>(&counted)) {
        report.failure = *error;
        return report;
    }
    if (std::get<std::size_t>(counted) == 0) {
        return report;
    }
    // The numbers are gathered first, so that no reading statement is open while records are
    // removed. A record added after this list waits for the next sending.
    std::vector<std::int64_t> numbers;
    {
        Statement all(store_->database(), "SELECT number FROM disks ORDER BY number");
        while (all.next_row()) {
            numbers.push_back(all.integer(0));
        }
        // next_row answers false both at the end and on an error; only failed() tells a complete
        // list from a broken one.
        if (all.failed()) {
            report.failure = all.error();
            return report;
        }
    }
    for (const auto number : numbers) {
        // Looked at between records only, so a record already being sent is finished even if the
        // deadline passes meanwhile.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::optional<SetAside> aside;
        // Each record is read, sent and taken out in one transaction of
        // this file, so that another sender meanwhile finds it gone.
        const auto left = store_->remove_if(number, [&](const StoredDisk& disk) {
            // A damaged record is set aside without being offered to the server, which could not
            // tell that entries are missing.
            auto refusal = damage_of(disk.record);
            if (!refusal) {
                auto kept = server.add(disk.record);
                const auto* error = std::get_if<StoreError>(&kept);
                if (error == nullptr) {
                    // The server has the record, so it may now leave this file.
                    return true;
                }
                // The fault lies with the server or the connection, not this record: it stays
                // unmarked, and the loop ends after it.
                if (!error->record_refused) {
                    report.failure = *error;
                    return false;
                }
                refusal = reason_of(error->message);
            }
            aside = SetAside{number, disk.record.disk_name, *refusal};
            static_cast<void>(mark(number, *refusal));
            return false;
        });
        if (const auto* error = std::get_if<StoreError>(&left)) {
            // This file could not give the record whole, or take it out
            // once the server had kept it (sent again, it is recognised
            // there by its key).
            aside = SetAside{number, {}, reason_of(error->message)};
            static_cast<void>(mark(number, aside->reason));
        } else if (std::get<SqliteStore::Removal>(left) == SqliteStore::Removal::removed) {
            ++report.sent;
        }
        if (aside) {
            report.set_aside.push_back(std::move(*aside));
        }
        if (report.failure) {
            break;
        }
    }
    // Counted afresh, since records may have come or gone through others during the sending.
    const auto still = waiting();
    report.waiting = std::holds_alternative<std::size_t>(still) ? std::get<std::size_t>(still) : 0;
    return report;
}

std::variant<std::map<std::int64_t, std::string>, StoreError> set_aside_reasons(SqliteStore& store)
{
    std::map<std::int64_t, std::string> reasons;
    if (!has_set_aside_table(store.database())) {
        return reasons;
    }
    Statement marks(store.database(), "SELECT disk, reason FROM set_aside ORDER BY disk");
    while (marks.next_row()) {
        // mark wrote the reason through stored_text, so it is read back through original_bytes.
        reasons.emplace(marks.integer(0), original_bytes(marks.text(1)));
    }
    if (marks.failed()) {
        return marks.error();
    }
    return reasons;
}

}  // namespace box
