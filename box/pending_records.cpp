/*
 * Holds records in a local SQLite store until a catalogue server takes them. The store is opened
 * on first need: keep may create the file, while waiting and send_to do not. send_to goes through
 * waiting first, then copies the records out, adds each to the server and deletes it here.
 */
#include "box/pending_records.hpp"

#include <system_error>
#include <vector>

namespace box {

PendingRecords::PendingRecords(const SqliteApi& sqlite, std::filesystem::path path)
    : sqlite_(sqlite), path_(std::move(path))
{
}

// Once open, the store stays open, and later calls succeed at once whatever creation they ask for.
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

std::variant<std::size_t, StoreError> PendingRecords::waiting()
{
    std::error_code missing;
    if (!store_ && !std::filesystem::exists(path_, missing)) {
        return std::size_t{0};
    }
    if (auto problem = open(SqliteStore::Creation::refused)) {
        return *problem;
    }
    Statement count(store_->database(), "SELECT count(*) FROM disks");
    if (!count.next_row()) {
        return store_->database().error();
    }
    return static_cast<std::size_t>(count.integer(0));
}

SendReport PendingRecords::send_to(CatalogStore& server, std::chrono::steady_clock::time_point deadline)
{
    SendReport report;
    auto counted = waiting();
    if (auto* error = std::get_if<StoreError>(&counted)) {
        report.failure = *error;
        return report;
    }
    report.waiting = std::get<std::size_t>(counted);
    // With no file, store_ is still null here, so this return has to come before its first use.
    if (report.waiting == 0) {
        return report;
    }
    // Copied out whole, so that no row is deleted while the query that lists them is still
    // running.
    std::vector<StoredDisk> records;
    if (auto problem = store_->each_disk(true, [&](const StoredDisk& disk) { records.push_back(disk); })) {
        report.failure = problem;
        return report;
    }
    Statement remove(store_->database(), "DELETE FROM disks WHERE number = ?1");
    for (const auto& record : records) {
        // Looked at between records; an add under way is not cut short.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        // If the server fails on the second of three records, the report says sent 1, waiting 2.
        auto kept = server.add(record.record);
        if (auto* error = std::get_if<StoreError>(&kept)) {
            report.failure = *error;
            break;
        }
        // SQLite refuses to bind a statement that has run and was not reset.
        remove.reset();
        if (!remove.bind(1, record.number) || !remove.run()) {
            report.failure = store_->database().error();
            break;
        }
        ++report.sent;
        --report.waiting;
    }
    return report;
}

}  // namespace box
