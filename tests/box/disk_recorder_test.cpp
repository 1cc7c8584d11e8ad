/*
 * Records the same disk twice through a StoreRecorder into a catalogue in memory, then reads both
 * records back to check what the recorder filled in by itself and what it took from the image on
 * disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "box/disk_recorder.hpp"
#include "box/sqlite_loaded.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/kit/memory_catalogue.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

TEST(StoreRecorder, CompletesEachRecordWithAFreshKeyTheTimeTheStationAndTheImageFingerprint)
{
    test_kit::TempFolder folder;
    std::ofstream(folder / "disk.img", std::ios::binary) << "abc";
    // The label programs' own way to SQLite: loaded, not linked.
    const auto& sqlite = box::loaded_sqlite();
    ASSERT_NE(sqlite.get(), nullptr) << sqlite.problem();
    auto store = test_kit::memory_catalogue(*sqlite.get());
    ASSERT_TRUE(store);
    box::StoreRecorder recorder(*store, "desk-2");
    for (int i = 0; i < 2; ++i) {
        // Key, time and station go in empty, so whatever stands in them afterwards came from the
        // recorder. The two disks are otherwise alike, so only the fresh keys tell them apart.
        auto disk = box_fixtures::disk_of("", "SAME", {"A.COM"});
        disk.recorded_at.clear();
        disk.station.clear();
        disk.source_path = (folder / "disk.img").string();
        EXPECT_FALSE(recorder.record(disk));
    }
    std::vector<box::StoredDisk> disks;
    EXPECT_FALSE(store->each_disk(false, [&](const box::StoredDisk& d) { disks.push_back(d); }));
    ASSERT_EQ(disks.size(), 2u) << "two records, two keys";
    // The form of a random UUID, version 4: the third group starts with 4, the fourth with 8, 9, a
    // or b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::regex utc("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
    for (const auto& disk : disks) {
        EXPECT_TRUE(std::regex_match(disk.record.record_key, uuid)) << disk.record.record_key;
        EXPECT_TRUE(std::regex_match(disk.record.recorded_at, utc)) << disk.record.recorded_at;
        EXPECT_EQ(disk.record.station, "desk-2");
        // The image holds the bytes abc with no line end: three bytes, and the well-known SHA-256
        // of abc.
        EXPECT_EQ(disk.record.source_size, 3u);
        EXPECT_EQ(disk.record.source_sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    EXPECT_NE(disks[0].record.record_key, disks[1].record.record_key);
}

}  // namespace
