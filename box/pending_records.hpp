// The records a station could not send to its catalogue server, waiting in
// an SQLite catalogue file of their own (DISKS.PND beside DSET, which
// tagbox can list like any catalogue), in the order they were made. The
// file is made when the first record must wait. Sending takes them in that
// order and removes each only after the server has kept it; one that was
// kept already (its answer lost) is recognised there by its key.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>

#include "box/catalog_store.hpp"
#include "box/sqlite_store.hpp"

namespace box {

inline constexpr const char* pending_file_name = "DISKS.PND";

struct SendReport {
    std::size_t sent = 0;
    std::size_t waiting = 0;            // left in the file
    std::optional<StoreError> failure;  // why the sending stopped
};

class PendingRecords {
public:
    PendingRecords(const SqliteApi& sqlite, std::filesystem::path path);

    // Keeps a record to send later.
    [[nodiscard]] std::optional<StoreError> keep(const DiskRecord& record);
    // How many wait; 0 when there is no file.
    [[nodiscard]] std::variant<std::size_t, StoreError> waiting();
    // Sends the waiting records to `server` in order, until none is left, one
    // fails or `deadline` has passed.
    [[nodiscard]] SendReport send_to(CatalogStore& server, std::chrono::steady_clock::time_point deadline);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::optional<StoreError> open(SqliteStore::Creation creation);

    const SqliteApi& sqlite_;
    std::filesystem::path path_;
    std::unique_ptr<SqliteStore> store_;
};

}  // namespace box
