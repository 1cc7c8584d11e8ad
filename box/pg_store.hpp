// The box catalogue on a PostgreSQL server, which several stations record
// into at once: the server numbers the disks (an identity column), a
// record is one statement and so one transaction, and its station-made key
// is unique, so that a record sent again after a connection dropped past
// its commit is recognised and not kept twice. The schema is schema.cpp's,
// its version in the table box_schema (pg_opening.cpp); the columns are
// row_codec.hpp's. Every value goes as a parameter.
//
// A database is taken when it is empty (and creation is allowed), or holds
// a catalogue of this program's version or an older one, which is
// upgraded; one of a newer program, or a table `disks` of another program,
// is refused.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "box/box_store.hpp"
#include "box/pq_connection.hpp"

namespace box {

class PgStore final : public BoxStore {
public:
    using Creation = box::Creation;

    // `shown`: the connection as messages name it (no password).
    [[nodiscard]] static std::variant<std::unique_ptr<PgStore>, ServerFault> open(const PqApi& api,
                                                                                  const std::string& conninfo,
                                                                                  const std::string& shown,
                                                                                  Creation creation, ServerTimes times);

    PgStore(std::unique_ptr<PqConnection> connection, std::string shown);

    [[nodiscard]] std::variant<std::int64_t, StoreError> add(const DiskRecord& record) override;
    [[nodiscard]] std::optional<StoreError> each_disk(bool whole,
                                                      const std::function<void(const StoredDisk&)>& take) override;
    [[nodiscard]] std::variant<std::vector<StoredDisk>, StoreError> disks_called(std::string_view which) override;
    [[nodiscard]] std::optional<StoreError> set_tree(std::int64_t number, const DiskRecord& disk) override;
    [[nodiscard]] std::variant<std::vector<TextMatch>, StoreError> find_text(std::string_view word) override;
    [[nodiscard]] std::unique_ptr<EditSession> edit_session() override;
    [[nodiscard]] std::optional<StoreError> find_while(std::span<const KeyPattern> patterns,
                                                       const FoundUntil& take) override;

    // Whether the server finds a plain word through trigram indexes
    // (pg_trgm); without them such a find reads every key.
    [[nodiscard]] bool words_by_trigrams() const { return words_by_trigrams_; }
    // Whether opening it brought its schema up to date.
    [[nodiscard]] bool upgraded() const { return upgraded_; }
    [[nodiscard]] std::variant<std::vector<CopyGroup>, StoreError> copies() override;
    [[nodiscard]] std::variant<std::optional<CopyGroup>, StoreError> copies_of(std::int64_t number) override;
    [[nodiscard]] std::optional<StoreError> each_shared_file(
        const std::function<void(const SharedFile&)>& take) override;

    // Whether the server was lost (the store takes no more).
    [[nodiscard]] bool lost() const { return connection_->lost(); }
    [[nodiscard]] PqConnection& connection() { return *connection_; }

private:
    StoreError error_of(const ServerFault& fault) const;
    // A value of a row that is not what the schema holds, as an error.
    StoreError unreadable(const std::string& problem) const;
    std::optional<StoreError> read_disk(const PqResult& rows, int row, int first, StoredDisk& disk) const;
    std::optional<StoreError> fill_whole(StoredDisk& disk);
    std::variant<std::int64_t, StoreError> add_once(const DiskRecord& record);
    // The disk, its root entries and its label in one statement.
    std::variant<std::int64_t, StoreError> add_disk(const DiskRecord& record);

    std::unique_ptr<PqConnection> connection_;
    bool added_now_ = false;    // the last add_disk kept a new disk
    bool place_taken_ = false;  // the last add_disk chose a slot another station took meanwhile
    bool words_by_trigrams_ = false;
    bool upgraded_ = false;
    std::string shown_;
};

// A KeyPattern's GLOB text (and its reversed form) as a LIKE pattern with
// backslash escapes, for the server's own index ranges.
[[nodiscard]] std::string like_pattern(const std::string& glob, bool reversed);

}  // namespace box
