/*
 * Turns the raw entries that a derived drive hands out through next_entry into DOS search results,
 * and into a plain root listing for drives that do not walk folders. find_first stores the
 * pattern, mask and position in search_, and both it and find_next advance through
 * continue_search. whole_tree reads the same source with a position of its own, so it leaves
 * search_ alone, though it does call begin_search again.
 */
#include "machine/drive.hpp"

#include <algorithm>

#include "machine/little_endian.hpp"
#include "machine/search_pattern.hpp"
#include "machine/short_name.hpp"

namespace machine {
namespace {

// Eight name characters, a dot and three of extension; the 13-byte field keeps its last byte zero.
constexpr std::size_t record_name_width = 12;

// Faults without a search code of their own, such as sharing_violation, become 31; callers pass
// the fault itself along too.
int code_of(DeviceFault fault)
{
    switch (fault) {
    case DeviceFault::drive_not_ready: return search_code::drive_not_ready;
    case DeviceFault::unknown_media: return search_code::unknown_media;
    default: return search_code::general_failure;
    }
}

void fill_record(const DirectoryEntry& entry, FindRecord& record)
{
    namespace offset = find_record_offset;
    record[offset::attribute] = entry.attributes;
    little_endian::write(record, offset::time, 2, entry.time);
    little_endian::write(record, offset::date, 2, entry.date);
    little_endian::write(record, offset::size, 4, entry.size);
    const std::string name = name_text(entry.name);
    const auto name_field = std::span(record).subspan(offset::name);
    std::fill(name_field.begin(), name_field.end(), std::uint8_t{0});
    std::copy_n(name.begin(), std::min(name.size(), record_name_width), name_field.begin());
}

}  // namespace

DiskResult<int> Drive::find_first(std::string_view pattern, std::uint8_t attribute_mask, FindRecord& record)
{
    // Cleared before anything can fail, so that find_next after a failed find_first reports 18
    // instead of resuming the older search.
    search_.active = false;
    const auto search = search_template(pattern);
    if (!search) {
        return {search_code::path_not_found};
    }
    if (const DeviceFault fault = begin_search(); fault != DeviceFault::none) {
        return {code_of(fault), fault};
    }
    search_ = {*search, attribute_mask, 0, true};
    return continue_search(record);
}

DiskResult<int> Drive::find_next(FindRecord& record)
{
    if (!search_.active) {
        return {search_code::no_more_files};
    }
    return continue_search(record);
}

DiskResult<int> Drive::continue_search(FindRecord& record)
{
    // A fault leaves the search active at the same position, so the following find_next tries that
    // entry again.
    for (;;) {
        const auto next = next_entry(search_.position);
        if (!next.ok()) {
            return {code_of(next.fault), next.fault, next.detail};
        }
        if (!next.value) {
            search_.active = false;
            return {search_code::no_more_files};
        }
        // Moves on by at least one even if the drive returns a position that does not advance;
        // otherwise the search could repeat one entry forever.
        search_.position = std::max(next.value->next_position, search_.position + 1);
        const DirectoryEntry& entry = next.value->entry;
        if (name_matches(search_.pattern, entry.name) && attributes_match(search_.attribute_mask, entry.attributes)) {
            fill_record(entry, record);
            return {search_code::found};
        }
    }
}

}  // namespace machine

namespace machine {

DiskResult<DiskTree> Drive::whole_tree()
{
    if (const DeviceFault fault = begin_search(); fault != DeviceFault::none) {
        return {{}, fault};
    }
    DiskTree tree;
    std::size_t position = 0;
    while (true) {
        auto next = next_entry(position);
        if (!next.ok()) {
            return {{}, next.fault, std::move(next.detail)};
        }
        if (!next.value) {
            break;
        }
        // Tested only once a further entry has been read: a root of exactly 16384 entries is
        // complete and leaves the flag unset.
        if (tree.entries.size() == tree_entry_bound) {
            tree.entry_bound_reached = true;
            break;
        }
        tree.entries.push_back({name_text(next.value->entry.name), next.value->entry, 0});
        position = next.value->next_position;
    }
    tree.root_count = tree.entries.size();
    return {std::move(tree)};
}

DiskResult<FileBytes> Drive::file_bytes(const TreeEntry& /*file*/, std::size_t /*most*/)
{
    return {{}, DeviceFault::general_failure, "the drive reads no file's bytes"};
}

}  // namespace machine
