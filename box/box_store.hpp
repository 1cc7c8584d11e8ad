// Where the box catalogue is kept: the interface that the recording, tagbox
// and the exports use, whether the store is an SQLite file or a PostgreSQL
// server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "box/catalogue_edits.hpp"
#include "box/disk_copies.hpp"
#include "box/disk_record.hpp"
#include "box/search_key.hpp"
#include "box/store_error.hpp"
#include "box/text_search.hpp"

namespace box {

// Whether opening a catalogue may make one where there is none.
enum class Creation { allowed, refused };

// A disk that holds entries a find matched, with those entries and their
// places in the disk's listing (from 1): of a disk with a tree, the entries
// of its tree anywhere (root and folders) that matched, with their places in
// the tree; of a disk recorded before trees were kept, its root entries.
struct FoundDisk {
    StoredDisk disk;  // its record without entries or label
    std::vector<std::pair<int, DiskEntry>> matches;
    std::vector<std::pair<int, TreeFile>> tree_matches;
    std::vector<std::pair<int, ArchiveMember>> member_matches;
};

// One thing a find matched: a root entry of a disk without a tree, an entry
// of a disk's tree, or a member of an archive in the tree.
using FoundMatch = std::variant<DiskEntry, TreeFile, ArchiveMember>;
// Takes each match as it is read, with its disk (its record without entries
// or label) and its place in its table (from 1).
using FoundTake = std::function<void(const StoredDisk& disk, int position, const FoundMatch& match)>;
// Takes each match as FoundTake does, and says whether to read on: false
// ends the find there, its statements closed, as though it had no more.
using FoundUntil = std::function<bool(const StoredDisk& disk, int position, const FoundMatch& match)>;

class BoxStore {
public:
    BoxStore() = default;
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;
    virtual ~BoxStore() = default;

    // Keeps one disk in one transaction and gives its number. A record whose
    // key is kept already is not kept again: the number of the one kept.
    [[nodiscard]] virtual std::variant<std::int64_t, StoreError> add(const DiskRecord& record) = 0;

    // Every disk in the order recorded, handed to `take` one at a time; with
    // its entries and label bytes when `whole`.
    [[nodiscard]] virtual std::optional<StoreError> each_disk(bool whole,
                                                              const std::function<void(const StoredDisk&)>& take) = 0;

    // The disks with this number, or with this name (case-insensitive), whole.
    [[nodiscard]] virtual std::variant<std::vector<StoredDisk>, StoreError> disks_called(std::string_view which) = 0;

    // Puts the tree of `disk` (its scope, tree, notes, archive members and
    // description) in place of the one kept for the disk `number`, in one
    // transaction.
    [[nodiscard]] virtual std::optional<StoreError> set_tree(std::int64_t number, const DiskRecord& disk) = 0;

    // The disks holding entries that match any of the patterns, in the order
    // recorded, each entry once: the root entries of a disk without a tree,
    // the tree's entries of any other by the last name of their path, and
    // the members of its archives by the last name of theirs.
    [[nodiscard]] std::variant<std::vector<FoundDisk>, StoreError> find(std::span<const KeyPattern> patterns);

    // The same matches handed to `take` one at a time as they are read, by
    // disk in the order recorded, and in a disk its root entries, its tree's
    // entries, then its archives' members, each in its order: the memory
    // the find takes does not grow with its matches.
    [[nodiscard]] std::optional<StoreError> find_each(std::span<const KeyPattern> patterns, const FoundTake& take);
    // The same, until `take` says to stop: the matches after it are not read.
    [[nodiscard]] virtual std::optional<StoreError> find_while(std::span<const KeyPattern> patterns,
                                                               const FoundUntil& take) = 0;

    // The disks whose searched texts (text_search.hpp) hold `word`, without
    // regard to the case of a letter, in the order recorded, each with the
    // first line that holds it.
    [[nodiscard]] virtual std::variant<std::vector<TextMatch>, StoreError> find_text(std::string_view word) = 0;

    // The statements of one transaction on this store, for the edits of
    // catalogue_edits.hpp.
    [[nodiscard]] virtual std::unique_ptr<EditSession> edit_session() = 0;

    // The edits of catalogue_edits.hpp on this store, each one transaction
    // logged with `mark` (catalogue_edits.cpp).
    [[nodiscard]] std::variant<Moved, StoreError> move(std::span<const std::int64_t> disks, const std::string& box,
                                                       std::optional<int> slot, bool insert, const ChangeMark& mark);
    [[nodiscard]] std::optional<StoreError> edit(std::int64_t disk, const DiskEdit& edit, const ChangeMark& mark);
    // Takes the disk out with everything that points at it, its changes too.
    [[nodiscard]] std::optional<StoreError> remove(std::int64_t disk);
    // The disks in `box` in slot order, whole.
    [[nodiscard]] std::variant<std::vector<StoredDisk>, StoreError> disks_in_box(const std::string& name);
    // The disks that hold `tag` (as tag_form() keeps it), in the order recorded.
    [[nodiscard]] std::variant<std::vector<StoredDisk>, StoreError> disks_tagged(const std::string& tag);
    // The disk's changes, in the order made.
    [[nodiscard]] std::variant<std::vector<DiskChange>, StoreError> changes(std::int64_t disk);
    // The other disks whose images have the SHA-256 of this disk's image,
    // by the index of the images (their numbers and names alone), in the
    // order recorded: the part of its copies that costs no grouping.
    [[nodiscard]] std::variant<std::vector<StoredDisk>, StoreError> same_image(std::int64_t disk);

    // The groups of records of one disk (disk_copies.hpp), grouped by the
    // store on its indexes: each group's disks (without entries or label)
    // in the order recorded, the groups by their first disk.
    [[nodiscard]] virtual std::variant<std::vector<CopyGroup>, StoreError> copies() = 0;

    // The group of copies() that holds the disk `number`, found by the
    // store's indexes from that disk (joined_group_of() in
    // disk_copies.hpp): none when it has no copy.
    [[nodiscard]] virtual std::variant<std::optional<CopyGroup>, StoreError> copies_of(std::int64_t number) = 0;

    // The files that more than one disk holds by their contents, largest
    // first (then by SHA-256), handed to `take` one at a time with their
    // places by disk and place in the tree.
    [[nodiscard]] virtual std::optional<StoreError> each_shared_file(
        const std::function<void(const SharedFile&)>& take) = 0;
};

}  // namespace box
