/*
 * Builds two simpler finds on find_while, which each concrete store supplies. One hands on every
 * match and never asks to stop; the other runs through it and gathers the matches in memory, one
 * FoundDisk per disk.
 */
#include "box/box_store.hpp"

#include <type_traits>

namespace box {

std::optional<StoreError> BoxStore::find_each(std::span<const KeyPattern> patterns, const FoundTake& take)
{
    return find_while(patterns, [&](const StoredDisk& disk, int position, const FoundMatch& match) {
        take(disk, position, match);
        return true;
    });
}

std::variant<std::vector<FoundDisk>, StoreError> BoxStore::find(std::span<const KeyPattern> patterns)
{
    std::vector<FoundDisk> found;
    const auto problem = find_each(patterns, [&](const StoredDisk& disk, int position, const FoundMatch& match) {
        // Comparing with the last disk alone is enough because matches arrive disk by disk; a
        // store that interleaved them would give one disk several entries.
        if (found.empty() || found.back().disk.number != disk.number) {
            found.push_back({disk, {}, {}, {}});
        }
        auto& one = found.back();
        std::visit(
            [&](const auto& row) {
                using Row = std::decay_t<decltype(row)>;
                if constexpr (std::is_same_v<Row, DiskEntry>) {
                    one.matches.emplace_back(position, row);
                } else if constexpr (std::is_same_v<Row, TreeFile>) {
                    one.tree_matches.emplace_back(position, row);
                } else {
                    one.member_matches.emplace_back(position, row);
                }
            },
            match);
    });
    // An error part way drops what was gathered, so a caller never gets a partial list.
    if (problem) {
        return *problem;
    }
    return found;
}

}  // namespace box
