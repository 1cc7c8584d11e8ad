/*
 * Gives the record's enum values their words and reads them back, through one table for each enum,
 * and puts archive members in listing order. For the order, members_in_tree_order() groups the
 * members by archive path, and place_members() takes each group out of the map as it places it.
 * What is left in the map after the walk belongs to no entry of the tree.
 */
#include "box/disk_record.hpp"

#include <array>
#include <map>
#include <utility>

namespace box {
namespace {

struct OutcomeName {
    Outcome outcome;
    std::string_view name;
};

// Searched in both directions: a value without a row would get an empty name and could not be read
// back.
constexpr std::array outcome_names{
    OutcomeName{Outcome::labelled, "labelled"},
    OutcomeName{Outcome::skipped, "skipped"},
    OutcomeName{Outcome::error, "error"},
    OutcomeName{Outcome::added, "added"},
};

struct ScopeName {
    TreeScope scope;
    std::string_view name;
};

constexpr std::array scope_names{
    ScopeName{TreeScope::none, ""},
    ScopeName{TreeScope::root, "root"},
    ScopeName{TreeScope::whole, "whole"},
};

}  // namespace

std::string_view tree_scope_name(TreeScope scope)
{
    for (const auto& entry : scope_names) {
        if (entry.scope == scope) {
            return entry.name;
        }
    }
    return {};
}

std::optional<TreeScope> tree_scope_named(std::string_view name)
{
    for (const auto& entry : scope_names) {
        if (entry.name == name) {
            return entry.scope;
        }
    }
    return std::nullopt;
}

std::string_view outcome_name(Outcome outcome)
{
    for (const auto& entry : outcome_names) {
        if (entry.outcome == outcome) {
            return entry.name;
        }
    }
    return {};
}

std::optional<Outcome> outcome_named(std::string_view name)
{
    for (const auto& entry : outcome_names) {
        if (entry.name == name) {
            return entry.outcome;
        }
    }
    return std::nullopt;
}

namespace {

using MembersOf = std::map<std::string, std::vector<const ArchiveMember*>>;

// Places the members of one archive and, right after a member that is itself an archive, that
// one's members a level deeper. `after` stays the same all the way down: if A.ZIP holds B.ZIP, the
// members of "A.ZIP/B.ZIP" get A.ZIP's place and depth 2.
void place_members(std::vector<PlacedMember>& placed, MembersOf& members, const std::string& archive_path,
                   std::size_t after, std::size_t depth)
{
    const auto held = members.find(archive_path);
    if (held == members.end()) {
        return;
    }
    // Taken out before the recursion, so no member is placed twice and the recursion must end:
    // each call that goes deeper has used up a group.
    const auto these = std::move(held->second);
    members.erase(held);
    for (const auto* member : these) {
        placed.push_back({after, depth, member});
        if (member->inner_archive) {
            place_members(placed, members, archive_path + "/" + member->path, after, depth + 1);
        }
    }
}

}  // namespace

std::vector<PlacedMember> members_in_tree_order(const DiskRecord& disk)
{
    MembersOf members;
    for (const auto& member : disk.members) {
        // Pointers into `disk`, so the result holds only while the record lives and its members
        // stay unchanged.
        members[member.archive_path].push_back(&member);
    }
    std::vector<PlacedMember> placed;
    placed.reserve(disk.members.size());
    for (std::size_t i = 0; i < disk.tree.size() && !members.empty(); ++i) {
        place_members(placed, members, disk.tree[i].path, i, 1);
    }
    // These come by archive path, the map's order, and at depth 1 even where the path names an
    // inner archive.
    for (auto& [archive_path, left] : members) {
        for (const auto* member : left) {
            placed.push_back({disk.tree.size(), 1, member});
        }
    }
    return placed;
}

}  // namespace box
