// The box catalogue in an SQLite file: WAL mode, so that readers and one
// writer at a time go on together and a killed program leaves the file
// whole; a busy time-out, so that two programs recording into one file
// wait for each other instead of failing; one transaction a disk.
//
// A file is taken only when it is empty, new, or a catalogue this program
// can read (its mark and a schema version not above the program's own);
// anything else is refused before a byte of it is changed.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "box/box_store.hpp"
#include "box/sqlite_database.hpp"

namespace box {

class SqliteStore final : public BoxStore {
public:
    using Creation = box::Creation;
    // read_only: for a program that only reads; nothing is written into the
    // file, and a catalogue this user may not write (or on a read-only
    // mount) is read all the same.
    enum class Access { read_write, read_only };

    // The store of `path` (made when missing and `creation` allows, unless
    // only to be read), brought up to the current schema; or why it cannot
    // be. A file to be read only is written only when it is empty or of an
    // older schema, to make its tables or bring them up to date, and only
    // where it may be written; one that may not is refused, saying so, as is
    // every file that cannot be written when `access` is read_write.
    [[nodiscard]] static std::variant<std::unique_ptr<SqliteStore>, StoreError> open(
        const SqliteApi& api, const std::string& path, Creation creation, Access access = Access::read_write);

    explicit SqliteStore(std::unique_ptr<SqliteDatabase> db);

    [[nodiscard]] std::variant<std::int64_t, StoreError> add(const DiskRecord& record) override;
    [[nodiscard]] std::optional<StoreError> each_disk(bool whole,
                                                      const std::function<void(const StoredDisk&)>& take) override;
    [[nodiscard]] std::variant<std::vector<StoredDisk>, StoreError> disks_called(std::string_view which) override;
    [[nodiscard]] std::optional<StoreError> set_tree(std::int64_t number, const DiskRecord& disk) override;
    [[nodiscard]] std::variant<std::vector<TextMatch>, StoreError> find_text(std::string_view word) override;
    [[nodiscard]] std::unique_ptr<EditSession> edit_session() override;
    [[nodiscard]] std::optional<StoreError> find_while(std::span<const KeyPattern> patterns,
                                                       const FoundUntil& take) override;
    [[nodiscard]] std::variant<std::vector<CopyGroup>, StoreError> copies() override;
    [[nodiscard]] std::variant<std::optional<CopyGroup>, StoreError> copies_of(std::int64_t number) override;
    [[nodiscard]] std::optional<StoreError> each_shared_file(
        const std::function<void(const SharedFile&)>& take) override;

    enum class Removal { removed, stays, not_there };
    // In one transaction, which holds the file's write lock from the first
    // read: the disk `number` read whole and handed to `leave`, and, when
    // that says so, taken out with everything that points at it (its
    // entries, their search keys, its label, a row of another table that
    // references it ON DELETE CASCADE). What `leave` writes to this file
    // belongs to the same transaction.
    [[nodiscard]] std::variant<Removal, StoreError> remove_if(std::int64_t number,
                                                              const std::function<bool(const StoredDisk&)>& leave);

    [[nodiscard]] SqliteDatabase& database() { return *db_; }

private:
    std::unique_ptr<SqliteDatabase> db_;
};

}  // namespace box
