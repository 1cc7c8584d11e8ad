// The changes tagbox makes to kept disks after they were recorded: where
// each sits (a box and a slot in it), its note, its tags, its name, its
// removal. Each is one transaction, and each change to a disk is logged in
// it (disk_changes: when, by which station, what) so that show can list
// them. The steps are written once for both stores against EditSession,
// which each store gives over its own connection; every value is bound.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box/disk_place.hpp"
#include "box/row_codec.hpp"
#include "box/store_error.hpp"

namespace box {

// Who makes a change and when: the station's name (host bytes) and the
// time, UTC, ISO 8601.
struct ChangeMark {
    std::string station;
    std::string at;
};

// A change of the log, as show lists it.
struct DiskChange {
    std::string at;
    std::string station;  // host bytes
    std::string what;     // host bytes: it may quote a name or a note
    friend bool operator==(const DiskChange&, const DiskChange&) = default;
};

// What an edit changes of one disk: its note (empty: none), tags to add
// and to take off, its name.
struct DiskEdit {
    std::optional<std::string> note;
    std::vector<std::string> add_tags;
    std::vector<std::string> drop_tags;
    std::optional<std::string> name;
};

// Where a move put each disk, by number and slot; or, when a slot asked
// for was taken (and not to be made room at), the disk in it, and nothing
// moved.
struct Moved {
    std::vector<std::pair<std::int64_t, int>> slots;
    std::optional<std::pair<std::int64_t, int>> taken;
};

// One store's statements inside one write transaction. `$1`, `$2`... are
// the values in order, each bound (a server reads a number's digits).
class EditSession {
public:
    virtual ~EditSession() = default;
    // The write transaction; `places`: one that chooses slots, which on a
    // server holds off other stations' slots until it ends.
    virtual bool begin(bool places) = 0;
    virtual bool commit() = 0;
    virtual void roll_back() = 0;
    virtual bool run(const std::string& sql, std::span<const ColumnValue> values) = 0;
    // The rows of a query, each its first `columns` columns.
    virtual bool rows(const std::string& sql, std::span<const ColumnValue> values, int columns,
                      const std::function<void(std::span<const ColumnValue>)>& take) = 0;
    // Whether the search keys are in tables of their own (SQLite's FTS5
    // tables, which no foreign key reaches) to be removed by hand.
    [[nodiscard]] virtual bool keys_apart() const = 0;
    [[nodiscard]] virtual StoreError error() const = 0;
};

// Moves the disks into `box`, in the order given: from `slot` on, or to the
// next free slots after the last one taken. A slot taken by a disk not
// among them refuses the move, unless `insert`, which moves the disks at
// and after `slot` up to make room.
[[nodiscard]] std::variant<Moved, StoreError> move_disks(EditSession& db, std::span<const std::int64_t> disks,
                                                         const std::string& box, std::optional<int> slot, bool insert,
                                                         const ChangeMark& mark);

// Changes one disk's note, tags or name; a rename of a disk whose label was
// printed keeps the name it was printed with.
[[nodiscard]] std::optional<StoreError> edit_disk(EditSession& db, std::int64_t disk, const DiskEdit& edit,
                                                  const ChangeMark& mark);

// Takes the disk out with everything that points at it.
[[nodiscard]] std::optional<StoreError> remove_disk(EditSession& db, std::int64_t disk);

// The numbers of the disks in `box` in slot order, or of the disks that
// hold `tag`, in the order recorded.
[[nodiscard]] std::variant<std::vector<std::int64_t>, StoreError> disks_in_box(EditSession& db, const std::string& box);
[[nodiscard]] std::variant<std::vector<std::int64_t>, StoreError> disks_with_tag(EditSession& db,
                                                                                 const std::string& tag);

// The disk's tags in the order given, and its changes in the order made.
[[nodiscard]] std::variant<std::vector<std::string>, StoreError> tags_of(EditSession& db, std::int64_t disk);
[[nodiscard]] std::variant<std::vector<DiskChange>, StoreError> changes_of(EditSession& db, std::int64_t disk);

}  // namespace box
