// The records a station could not send to its catalogue server, waiting in
// an SQLite catalogue file of their own (DISKS.PND beside DSET, which
// tagbox can list like any catalogue), in the order they were made. The
// file is made when the first record must wait. Sending takes them in that
// order and removes each, with its entries and their keys, in the
// transaction that sent it, after the server has kept it; one that was kept
// already (its answer lost) is recognised there by its key. Two senders at
// once take turns record by record, so that each record goes once and each
// sender counts the ones it sent.
//
// A record the server refuses (a value it will not take), or that this
// file cannot give whole, is set aside: it stays in the file with the
// reason (the table set_aside), and the records after it go on. A set-aside
// record is tried again by the next sending; while the server is away, the
// sending stops and the rest wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "box/box_store.hpp"
#include "box/sqlite_store.hpp"

namespace box {

inline constexpr const char* pending_file_name = "DISKS.PND";

struct SetAside {
    std::int64_t number = 0;  // in the pending file
    std::string disk_name;
    std::string reason;  // the server's or the file's words
};

struct SendReport {
    std::size_t sent = 0;               // by this sending
    std::size_t waiting = 0;            // left in the file, the set-aside ones with them
    std::vector<SetAside> set_aside;    // set aside by this sending, in order
    std::optional<StoreError> failure;  // why the sending stopped (the server away or lost, the file unreadable)
};

class PendingRecords {
public:
    PendingRecords(const SqliteApi& sqlite, std::filesystem::path path);

    // Keeps a record to send later.
    [[nodiscard]] std::optional<StoreError> keep(const DiskRecord& record);
    // Keeps a record the server refused, set aside with the reason.
    [[nodiscard]] std::optional<StoreError> set_aside(const DiskRecord& record, const std::string& reason);
    // How many wait, the set-aside ones with them; 0 when there is no file.
    [[nodiscard]] std::variant<std::size_t, StoreError> waiting();
    // How many wait that are not set aside.
    [[nodiscard]] std::variant<std::size_t, StoreError> to_send();
    // Sends the waiting records to `server` in order, the set-aside ones
    // again among them, until none is left, the server is away or lost, or
    // `deadline` has passed.
    [[nodiscard]] SendReport send_to(BoxStore& server, std::chrono::steady_clock::time_point deadline);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::optional<StoreError> open(SqliteStore::Creation creation);
    bool mark(std::int64_t number, const std::string& reason);
    std::variant<std::size_t, StoreError> count(const char* sql);

    const SqliteApi& sqlite_;
    std::filesystem::path path_;
    std::unique_ptr<SqliteStore> store_;
};

// The reasons of the set-aside records of a catalogue file, by number:
// none for a file that is no pending file.
[[nodiscard]] std::variant<std::map<std::int64_t, std::string>, StoreError> set_aside_reasons(SqliteStore& store);

}  // namespace box
