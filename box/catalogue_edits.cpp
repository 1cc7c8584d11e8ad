/*
 * Changes and reads the catalogue's places, notes, tags, names and change log through an
 * EditSession, with SQL shared by the stores. An edit begins a transaction, makes sure the disk
 * exists, runs its statements and writes its line to disk_changes before the commit, so the change
 * and its log stand or fall together; removal deletes the disk's log instead. Failures after the
 * begin leave through rolled_back or no_disk. The plain reads begin no transaction. The BoxStore
 * methods at the end open a session for each call, and those that list whole disks collect numbers
 * first, then load each disk through disks_called.
 */
#include "box/catalogue_edits.hpp"

#include <array>
#include <cerrno>
#include <string>

#include "box/box_store.hpp"
#include "box/stored_text.hpp"

namespace box {
namespace {

// A number of a row as either store gives it (a server's as its digits).
std::optional<std::int64_t> number_in(const ColumnValue& value)
{
    // The value is checked as an integer column's would be, which turns digits into a number;
    // whatever does not come out as an integer gives nullopt, so callers choose their own
    // fallback.
    const Column number_column{"number", ColumnType::integer, true, false};
    auto checked = checked_value(number_column, value);
    const auto* held = std::get_if<ColumnValue>(&checked);
    const auto* number = held != nullptr ? std::get_if<std::int64_t>(held) : nullptr;
    return number != nullptr ? std::optional<std::int64_t>(*number) : std::nullopt;
}

// A text of a row in its original bytes; NULL as empty.
std::string bytes_in(const ColumnValue& value)
{
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? original_bytes(*text) : std::string();
}

// The counterpart of bytes_in. Boxes and tags go through here both when written and when looked
// up, so that an equality test in SQL compares the same stored form.
ColumnValue text_value(std::string_view bytes)
{
    return stored_text(bytes);
}

// Ends a failed edit. The error is taken before the rollback, so what the caller gets is the
// failure that led here and not the state the session is in afterwards.
StoreError rolled_back(EditSession& db)
{
    StoreError error = db.error();
    db.roll_back();
    return error;
}

// Ends an edit whose disk was not found: the session has no error of its own to give for that, so
// one is made with ENOENT. The rollback also undoes what was done for earlier disks of the same
// move.
StoreError no_disk(EditSession& db, std::int64_t disk)
{
    db.roll_back();
    return {ENOENT, "no disk " + std::to_string(disk)};
}

// The numbers in the first column of a query's rows.
bool numbers_of(EditSession& db, const std::string& sql, std::span<const ColumnValue> values,
                std::vector<std::int64_t>& numbers)
{
    // One unreadable number fails the whole call, though the remaining rows are still taken; the 0
    // pushed in its place is never used, as callers drop the list on false.
    bool readable = true;
    const bool ran = db.rows(sql, values, 1, [&](std::span<const ColumnValue> row) {
        const auto number = number_in(row[0]);
        readable = readable && number.has_value();
        numbers.push_back(number.value_or(0));
    });
    return ran && readable;
}

// The disks and their slots in the rows of a query.
bool slots_of(EditSession& db, const std::string& sql, std::span<const ColumnValue> values,
              std::vector<std::pair<std::int64_t, int>>& slots)
{
    return db.rows(sql, values, 2, [&](std::span<const ColumnValue> row) {
        slots.emplace_back(number_in(row[0]).value_or(0), static_cast<int>(number_in(row[1]).value_or(0)));
    });
}

// Adds the next line to a disk's log, inside the caller's transaction. Positions count from 1 for
// each disk: max() without GROUP BY gives one row even when the disk has no changes, so the first
// gets 0 + 1 = 1, and after positions 1 and 2 comes 3. The casts give the parameters their types,
// since no column stands beside them in the SELECT list.
bool log_change(EditSession& db, std::int64_t disk, const ChangeMark& mark, const std::string& what)
{
    const std::array<ColumnValue, 4> values{disk, text_value(mark.at), text_value(mark.station), text_value(what)};
    return db.run(
        "INSERT INTO disk_changes (disk, position, changed_at, station, change)"
        " SELECT CAST($1 AS BIGINT), coalesce(max(position), 0) + 1, CAST($2 AS TEXT), CAST($3 AS TEXT),"
        " CAST($4 AS TEXT) FROM disk_changes WHERE disk = CAST($1 AS BIGINT)",
        values);
}

// The place of a disk; false when there is no such disk or it cannot be read.
bool place_of(EditSession& db, std::int64_t disk, std::optional<std::string>& place)
{
    const std::array<ColumnValue, 1> number{disk};
    bool found = false;
    const bool ran =
        db.rows("SELECT box, slot FROM disks WHERE number = $1", number, 2, [&](std::span<const ColumnValue> row) {
            // Set by the row itself, so a disk that is in no box still counts as found, with an
            // empty place.
            found = true;
            const auto slot = number_in(row[1]);
            const std::string box = bytes_in(row[0]);
            place = box.empty() ? std::nullopt
                                : std::optional<std::string>(place_text(
                                      box, slot ? std::optional<int>(static_cast<int>(*slot)) : std::nullopt));
        });
    return ran && found;
}

}  // namespace

// Puts the disks into consecutive slots of a box, in the order given: from `slot` on, or after the
// last one used when there is no slot. Without `insert`, an occupied slot in that range stops the
// move; the answer then names the disk in the way in `taken`, and nothing is changed.
std::variant<Moved, StoreError> move_disks(EditSession& db, std::span<const std::int64_t> disks, const std::string& box,
                                           std::optional<int> slot, bool insert, const ChangeMark& mark)
{
    if (!db.begin(true)) {
        return db.error();
    }
    // Each disk out of its place first, so that a disk moved within its box
    // leaves its slot free for the others.
    std::vector<std::optional<std::string>> before(disks.size());
    for (std::size_t i = 0; i < disks.size(); ++i) {
        // The old place has to be read before the update below clears it, as the log line at the
        // end names it.
        if (!place_of(db, disks[i], before[i])) {
            return no_disk(db, disks[i]);
        }
        const std::array<ColumnValue, 1> number{disks[i]};
        if (!db.run("UPDATE disks SET box = NULL, slot = NULL WHERE number = $1", number)) {
            return rolled_back(db);
        }
    }
    const ColumnValue where = text_value(box);
    const auto count = static_cast<std::int64_t>(disks.size());
    Moved moved;
    std::int64_t first = 0;
    if (slot) {
        first = *slot;
        std::vector<std::pair<std::int64_t, int>> after;
        const std::array<ColumnValue, 2> from{where, first};
        // The disks being moved have no place by now, so they are not among these rows. The lowest
        // slot comes first, which the test below relies on.
        if (!slots_of(db, "SELECT number, slot FROM disks WHERE box = $1 AND slot >= $2 ORDER BY slot", from, after)) {
            return rolled_back(db);
        }
        // Looking at the first row is enough. With first 3 and count 2, slots 3 and 4 are needed:
        // a disk in slot 4 is in the way (4 < 5), one in slot 5 is not. The rollback gives the
        // moved disks their old places back.
        if (!after.empty() && after.front().second < first + count && !insert) {
            db.roll_back();
            moved.taken = after.front();
            return moved;
        }
        if (insert && !after.empty()) {
            // Through negative slots, which no disk holds, so that the unique
            // index of the places never sees two disks in one slot.
            const std::array<ColumnValue, 3> shift{where, count, first};
            const std::array<ColumnValue, 1> in_box{where};
            // With count 2, slot 5 becomes -5 - 2 = -7 and then 7. Adding 2 directly could put a
            // disk in slot 7 while its old holder is still there. Every disk from `first` on
            // shifts by the full count, even across gaps, and the second statement finds exactly
            // those by their sign.
            if (!db.run("UPDATE disks SET slot = -slot - $2 WHERE box = $1 AND slot >= $3", shift) ||
                !db.run("UPDATE disks SET slot = -slot WHERE box = $1 AND slot < 0", in_box)) {
                return rolled_back(db);
            }
            // `after` was read before the shift, so it still holds the old slots; each disk that
            // made room gets its own log line.
            for (const auto& [number, old] : after) {
                const int now = old + static_cast<int>(count);
                if (!log_change(
                        db, number, mark,
                        "moved up from " + place_text(box, old) + " to " + place_text(box, now) + " to make room")) {
                    return rolled_back(db);
                }
            }
        }
    } else {
        std::vector<std::int64_t> last;
        const std::array<ColumnValue, 1> in_box{where};
        // An empty box counts as 0, so its first disk goes to slot 1. Disks already in this box
        // were taken out above: moving the disk in slot 3 of a box with slots 1 to 3 finds 2 as
        // the highest and puts it back in 3.
        if (!numbers_of(db, "SELECT coalesce(max(slot), 0) FROM disks WHERE box = $1", in_box, last) || last.empty()) {
            return rolled_back(db);
        }
        first = last.front() + 1;
    }
    for (std::size_t i = 0; i < disks.size(); ++i) {
        // With first 3, disks 12 and 7 go to slots 3 and 4: the order of the numbers passed in
        // decides, not their size.
        const int now = static_cast<int>(first + static_cast<std::int64_t>(i));
        const std::array<ColumnValue, 3> values{where, std::int64_t{now}, disks[i]};
        if (!db.run("UPDATE disks SET box = $1, slot = $2 WHERE number = $3", values) ||
            !log_change(db, disks[i], mark,
                        "moved to " + place_text(box, now) + (before[i] ? " from " + *before[i] : std::string()))) {
            return rolled_back(db);
        }
        moved.slots.emplace_back(disks[i], now);
    }
    // The slots in `moved` hold only once the commit succeeds; if it fails, the error is returned
    // in their place.
    if (!db.commit()) {
        return rolled_back(db);
    }
    return moved;
}

// Applies those parts of `edit` that are set, in the order note, tags, name, each with its own log
// line. All share one transaction, so a failed rename also takes back the note and tags.
std::optional<StoreError> edit_disk(EditSession& db, std::int64_t disk, const DiskEdit& edit, const ChangeMark& mark)
{
    if (!db.begin(false)) {
        return db.error();
    }
    const std::array<ColumnValue, 1> number{disk};
    // Doubles as the sign that the disk exists: the label count is a subquery of the disk's row,
    // so an unknown number gives no row and this stays empty.
    std::optional<std::pair<std::string, std::string>> names;  // the name and the printed name
    bool labelled = false;
    const bool read = db.rows(
        "SELECT disk_name, printed_name, (SELECT count(*) FROM labels WHERE disk = $1) FROM disks WHERE number = $1",
        number, 3, [&](std::span<const ColumnValue> row) {
            const auto* name = std::get_if<std::string>(&row[0]);
            const auto* printed = std::get_if<std::string>(&row[1]);
            // Both names are taken as stored, without bytes_in, because they are written back
            // below without text_value.
            names.emplace(name != nullptr ? *name : "", printed != nullptr ? *printed : "");
            labelled = number_in(row[2]).value_or(0) > 0;
        });
    if (!read) {
        return rolled_back(db);
    }
    if (!names) {
        return no_disk(db, disk);
    }
    // An absent note leaves the kept one alone, while an empty one removes it by storing NULL.
    if (edit.note) {
        const std::array<ColumnValue, 2> values{edit.note->empty() ? ColumnValue{} : text_value(*edit.note), disk};
        if (!db.run("UPDATE disks SET note = $1 WHERE number = $2", values) ||
            !log_change(db, disk, mark, edit.note->empty() ? "note removed" : "note: " + *edit.note)) {
            return rolled_back(db);
        }
    }
    // Additions run before removals, so a tag in both lists ends up removed. Both use tag_form, or
    // a removal could miss the tag as kept. One log line covers them all, such as "tags +a -b",
    // and also lists a tag that the disk had already.
    if (!edit.add_tags.empty() || !edit.drop_tags.empty()) {
        std::string what = "tags";
        for (const auto& tag : edit.add_tags) {
            const std::array<ColumnValue, 2> values{disk, text_value(tag_form(tag))};
            if (!db.run("INSERT INTO disk_tags (disk, tag) VALUES ($1, $2) ON CONFLICT DO NOTHING", values)) {
                return rolled_back(db);
            }
            what += " +" + tag_form(tag);
        }
        for (const auto& tag : edit.drop_tags) {
            const std::array<ColumnValue, 2> values{disk, text_value(tag_form(tag))};
            if (!db.run("DELETE FROM disk_tags WHERE disk = $1 AND tag = $2", values)) {
                return rolled_back(db);
            }
            what += " -" + tag_form(tag);
        }
        if (!log_change(db, disk, mark, what)) {
            return rolled_back(db);
        }
    }
    if (edit.name) {
        // The label's bytes are those of its first print: the name they show
        // is kept at the first rename.
        const std::string& old = names->first;
        // A labelled disk "A" renamed to "B" keeps "A" as its printed name; a later rename to "C"
        // finds that filled in and leaves it. A disk without a label keeps NULL here.
        const std::string printed = names->second.empty() && labelled ? old : names->second;
        const std::array<ColumnValue, 3> values{*edit.name, printed.empty() ? ColumnValue{} : ColumnValue{printed},
                                                disk};
        if (!db.run("UPDATE disks SET disk_name = $1, printed_name = $2 WHERE number = $3", values) ||
            !log_change(db, disk, mark, "renamed from " + old + " to " + *edit.name)) {
            return rolled_back(db);
        }
    }
    if (!db.commit()) {
        return rolled_back(db);
    }
    return std::nullopt;
}

// Deletes a disk and the rows that refer to it in one transaction. The place is read just to learn
// whether the disk exists.
std::optional<StoreError> remove_disk(EditSession& db, std::int64_t disk)
{
    if (!db.begin(false)) {
        return db.error();
    }
    std::optional<std::string> place;
    if (!place_of(db, disk, place)) {
        return no_disk(db, disk);
    }
    // Every table that points at the disk, by hand: the search keys of a
    // file's tables of trigrams hold no foreign key.
    std::vector<const char*> tables;
    // These key tables are there to clear only when the store keeps its search keys apart from the
    // entries.
    if (db.keys_apart()) {
        tables = {"entry_keys", "tree_keys", "member_keys"};
    }
    tables.insert(tables.end(), {"entries", "tree_entries", "archive_members", "labels", "disk_tags", "disk_changes"});
    const std::array<ColumnValue, 1> number{disk};
    for (const char* table : tables) {
        if (!db.run(std::string("DELETE FROM ") + table + " WHERE disk = $1", number)) {
            return rolled_back(db);
        }
    }
    // The disk's own row goes last, once nothing refers to it any more. The commit is tried only
    // if this delete ran.
    if (!db.run("DELETE FROM disks WHERE number = $1", number) || !db.commit()) {
        return rolled_back(db);
    }
    return std::nullopt;
}

// Gives numbers in slot order; a box that no disk is in gives an empty list, not an error.
std::variant<std::vector<std::int64_t>, StoreError> disks_in_box(EditSession& db, const std::string& box)
{
    std::vector<std::int64_t> numbers;
    const std::array<ColumnValue, 1> values{text_value(box)};
    if (!numbers_of(db, "SELECT number FROM disks WHERE box = $1 ORDER BY slot", values, numbers)) {
        return db.error();
    }
    return numbers;
}

// The tag is brought to its kept form here, so callers may pass it as typed.
std::variant<std::vector<std::int64_t>, StoreError> disks_with_tag(EditSession& db, const std::string& tag)
{
    std::vector<std::int64_t> numbers;
    const std::array<ColumnValue, 1> values{text_value(tag_form(tag))};
    if (!numbers_of(db, "SELECT disk FROM disk_tags WHERE tag = $1 ORDER BY disk", values, numbers)) {
        return db.error();
    }
    return numbers;
}

std::variant<std::vector<std::string>, StoreError> tags_of(EditSession& db, std::int64_t disk)
{
    std::vector<std::string> tags;
    const std::array<ColumnValue, 1> values{disk};
    if (!db.rows("SELECT tag FROM disk_tags WHERE disk = $1 ORDER BY tag", values, 1,
                 [&](std::span<const ColumnValue> row) { tags.push_back(bytes_in(row[0])); })) {
        return db.error();
    }
    return tags;
}

// A disk without changes and a number that no disk has both give an empty list.
std::variant<std::vector<DiskChange>, StoreError> changes_of(EditSession& db, std::int64_t disk)
{
    std::vector<DiskChange> changes;
    const std::array<ColumnValue, 1> values{disk};
    if (!db.rows("SELECT changed_at, station, change FROM disk_changes WHERE disk = $1 ORDER BY position", values, 3,
                 [&](std::span<const ColumnValue> row) {
                     changes.push_back({bytes_in(row[0]), bytes_in(row[1]), bytes_in(row[2])});
                 })) {
        return db.error();
    }
    return changes;
}

}  // namespace box

namespace box {
namespace {

// The disks of `numbers`, whole, in that order.
std::variant<std::vector<StoredDisk>, StoreError> whole_disks(
    BoxStore& store, std::variant<std::vector<std::int64_t>, StoreError> numbers)
{
    // Takes the result of the number query as it is, error included, so callers can pass that
    // query straight in.
    if (auto* error = std::get_if<StoreError>(&numbers)) {
        return std::move(*error);
    }
    std::vector<StoredDisk> disks;
    // One lookup per disk, which keeps the order of the numbers, by slot or by record.
    for (const std::int64_t number : std::get<std::vector<std::int64_t>>(numbers)) {
        auto called = store.disks_called(std::to_string(number));
        if (auto* error = std::get_if<StoreError>(&called)) {
            return std::move(*error);
        }
        for (auto& disk : std::get<std::vector<StoredDisk>>(called)) {
            disks.push_back(std::move(disk));
        }
    }
    return disks;
}

}  // namespace

std::variant<Moved, StoreError> BoxStore::move(std::span<const std::int64_t> disks, const std::string& box,
                                               std::optional<int> slot, bool insert, const ChangeMark& mark)
{
    // The session is a temporary that lives until the end of this statement, so it outlasts the
    // whole edit; the methods below rely on the same.
    return move_disks(*edit_session(), disks, box, slot, insert, mark);
}

std::optional<StoreError> BoxStore::edit(std::int64_t disk, const DiskEdit& edit, const ChangeMark& mark)
{
    return edit_disk(*edit_session(), disk, edit, mark);
}

std::optional<StoreError> BoxStore::remove(std::int64_t disk)
{
    return remove_disk(*edit_session(), disk);
}

std::variant<std::vector<StoredDisk>, StoreError> BoxStore::disks_in_box(const std::string& name)
{
    // The qualifier is needed: inside this method the plain name finds the member itself, which
    // hides the function of the same name that takes a session.
    return whole_disks(*this, box::disks_in_box(*edit_session(), name));
}

std::variant<std::vector<StoredDisk>, StoreError> BoxStore::disks_tagged(const std::string& tag)
{
    return whole_disks(*this, disks_with_tag(*edit_session(), tag));
}

std::variant<std::vector<DiskChange>, StoreError> BoxStore::changes(std::int64_t disk)
{
    return changes_of(*edit_session(), disk);
}

std::variant<std::vector<StoredDisk>, StoreError> BoxStore::same_image(std::int64_t disk)
{
    // Held in a variable because the error is read from the same session after the query.
    auto db = edit_session();
    std::vector<StoredDisk> found;
    const std::array<ColumnValue, 1> values{disk};
    if (!db->rows("SELECT d.number, d.disk_name FROM disks AS o JOIN disks AS d ON d.source_sha256 = o.source_sha256"
                  " AND d.number <> o.number WHERE o.number = $1 AND o.source_sha256 <> '' ORDER BY d.number",
                  values, 2, [&](std::span<const ColumnValue> row) {
                      // Only the number and the name are filled in; the other fields stay as a new
                      // StoredDisk has them. A number that no disk has gives an empty list.
                      auto& one = found.emplace_back();
                      one.number = number_in(row[0]).value_or(0);
                      if (const auto* name = std::get_if<std::string>(&row[1])) {
                          one.record.disk_name = *name;  // kept as typed, not as host bytes
                      }
                  })) {
        return db->error();
    }
    return found;
}

}  // namespace box
