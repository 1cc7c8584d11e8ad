/*
 * Joins groups of alike disks into larger ones wherever they share a disk. joined_groups() does
 * this for a given set of groups, by a union-find over their indexes. joined_group_of() starts
 * from one disk, asks the store's callback for its groups, walks on through the disks they tie to
 * it, and gives all it found to joined_groups(), so both join by the same rules.
 */
#include "box/disk_copies.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <numeric>
#include <set>

namespace box {

std::string_view copy_basis_text(CopyBasis basis)
{
    switch (basis) {
    case CopyBasis::image: return "the same image";
    case CopyBasis::files: return "the same files";
    case CopyBasis::root_entries: return "the same root entries";
    }
    return {};
}

std::vector<JoinedNumbers> joined_groups(const std::vector<AlikeDisks>& alike)
{
    // Each disk's group, by a union of the groups that share it.
    std::map<std::int64_t, std::size_t> group_of;
    // Indexed by group, not by disk number; each group starts as its own root.
    std::vector<std::size_t> parent(alike.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t at) {
        while (parent[at] != at) {
            // Points each group passed at its grandparent, which shortens the chain for later
            // calls.
            at = parent[at] = parent[parent[at]];
        }
        return at;
    };
    const auto ties = [&](std::size_t g) { return alike[g].numbers.size() > 1; };
    for (std::size_t g = 0; g < alike.size(); ++g) {
        if (!ties(g)) {
            continue;
        }
        for (const auto number : alike[g].numbers) {
            // group_of keeps the first group a disk was seen in, and a later group with that disk
            // is tied to it. With {1,2}, {3,4} and {2,3}, the third goes under the first at disk
            // 2, then the first under the second at disk 3, so all share one root.
            const auto [seen, first] = group_of.try_emplace(number, g);
            if (!first) {
                parent[root(g)] = root(seen->second);
            }
        }
    }
    // A second pass, because a group's root can still change until the last union is made.
    std::map<std::size_t, JoinedNumbers> joined;
    for (std::size_t g = 0; g < alike.size(); ++g) {
        if (!ties(g)) {
            continue;
        }
        auto& group = joined[root(g)];
        group.numbers.insert(group.numbers.end(), alike[g].numbers.begin(), alike[g].numbers.end());
        if (std::find(group.bases.begin(), group.bases.end(), alike[g].basis) == group.bases.end()) {
            group.bases.push_back(alike[g].basis);
        }
    }
    std::vector<JoinedNumbers> groups;
    for (auto& [at, group] : joined) {
        // A disk comes in once for each group that held it. Sorting lets unique() drop the
        // repeats, and the front() compare below and the binary search in joined_group_of() rely
        // on the order too.
        std::sort(group.numbers.begin(), group.numbers.end());
        group.numbers.erase(std::unique(group.numbers.begin(), group.numbers.end()), group.numbers.end());
        std::sort(group.bases.begin(), group.bases.end());
        // A group that named one disk twice passed ties() but has shrunk to one number by now.
        if (group.numbers.size() > 1) {
            groups.push_back(std::move(group));
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const JoinedNumbers& a, const JoinedNumbers& b) { return a.numbers.front() < b.numbers.front(); });
    return groups;
}

std::variant<std::optional<JoinedNumbers>, StoreError> joined_group_of(std::int64_t number, const AlikeOfDisk& alike)
{
    constexpr std::array every_basis{CopyBasis::image, CopyBasis::files, CopyBasis::root_entries};
    // The bases each disk met so far has been compared on (its group on
    // them is known), and the disks reached from `number` through groups.
    std::map<std::int64_t, std::set<CopyBasis>> compared{{number, {}}};
    std::set<std::int64_t> reached{number};
    std::vector<std::int64_t> to_ask{number};
    std::vector<AlikeDisks> found;
    while (!to_ask.empty()) {
        const auto disk = to_ask.back();
        to_ask.pop_back();
        std::vector<CopyBasis> bases;
        for (const auto basis : every_basis) {
            if (compared[disk].count(basis) == 0) {
                bases.push_back(basis);
            }
        }
        // An index rather than an iterator, since the callback appends to `found` and may make it
        // reallocate.
        const auto first_new = found.size();
        if (auto problem = alike(disk, bases, found)) {
            return *problem;
        }
        for (auto group = found.begin() + static_cast<std::ptrdiff_t>(first_new); group != found.end(); ++group) {
            // A group without the asked disk was compared on the way: its basis is noted for its
            // disks, but they are not followed from here.
            const bool holds = std::find(group->numbers.begin(), group->numbers.end(), disk) != group->numbers.end();
            for (const auto other : group->numbers) {
                compared[other].insert(group->basis);
                // The insert succeeds once for each disk, so none is queued twice and the walk
                // ends even where groups form a ring.
                if (holds && reached.insert(other).second) {
                    to_ask.push_back(other);
                }
            }
        }
    }
    // `found` may also hold groups that never tie to `number`, so the one that contains it is
    // picked out.
    for (auto& group : joined_groups(found)) {
        if (std::binary_search(group.numbers.begin(), group.numbers.end(), number)) {
            return std::optional<JoinedNumbers>(std::move(group));
        }
    }
    return std::optional<JoinedNumbers>();
}

}  // namespace box

namespace box {

std::vector<std::int64_t> numbers_in_list(std::string_view list)
{
    std::vector<std::int64_t> numbers;
    std::size_t from = 0;
    while (from < list.size()) {
        // After the last comma find() gives npos, which min() turns into the list's end: "3,12,40"
        // is cut at 1, 4 and 7, and `from` then becomes 8 and ends the loop.
        const auto end = std::min(list.find(',', from), list.size());
        std::int64_t number = 0;
        const auto* first = list.data() + from;
        if (std::from_chars(first, list.data() + end, number).ptr == list.data() + end) {
            numbers.push_back(number);
        }
        from = end + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace box
