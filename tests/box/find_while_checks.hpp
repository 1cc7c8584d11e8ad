// The check of a find told to stop, the same for both stores: the take is
// not called again once it said to stop, the matches it had are the first
// ones of the whole find, and the store finds on as before afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box/box_store.hpp"
#include "tests/box/box_fixtures.hpp"

namespace box_fixtures {

// Three disks of 4 files matching *.EXE (and one that does not), with a
// second pattern that matches some of them again: 12 matches.
inline void add_disks_to_stop_in(box::BoxStore& store)
{
    for (const auto& key : {"s1", "s2", "s3"}) {
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(
            store.add(disk_of(key, key, {"A.EXE", "B.EXE", "README", "C.EXE", "GAME.EXE"}))));
    }
}

inline std::vector<std::string> matches_read(box::BoxStore& store, std::size_t stop_after)
{
    const std::vector patterns{*box::key_pattern("*.EXE"), *box::key_pattern("GAME")};
    std::vector<std::string> read;
    const auto problem =
        store.find_while(patterns, [&](const box::StoredDisk& disk, int position, const box::FoundMatch&) {
            read.push_back(std::to_string(disk.number) + ":" + std::to_string(position));
            return read.size() < stop_after;
        });
    EXPECT_FALSE(problem) << problem->message;
    return read;
}

inline void expect_find_stops_where_told(box::BoxStore& store)
{
    const auto all = matches_read(store, 1000);
    ASSERT_EQ(all.size(), 12u);
    for (const std::size_t stop : {std::size_t{1}, std::size_t{5}, std::size_t{11}}) {
        SCOPED_TRACE(stop);
        const auto some = matches_read(store, stop);
        EXPECT_EQ(some, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stop)));
    }
    // The find stopped left nothing open: a whole find and a write go on.
    EXPECT_EQ(matches_read(store, 1000), all);
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(store.add(disk_of("s4", "S4", {"D.EXE"}))));
    EXPECT_EQ(matches_read(store, 1000).size(), 13u);
}

}  // namespace box_fixtures
