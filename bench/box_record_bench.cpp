// The box catalogue's figures, driven by bench/box_bench.py: fills a
// catalogue through the recording code of the label programs (the store
// recorder: a fresh key, the time, the SHA-256 of the image file, one
// transaction a disk, the label tagscr21 prints for it) and times each
// disk; then times find for an exact name, a prefix, a leading wildcard and
// a plain word. With BOX, each disk goes in that box at its next free slot,
// which the store chooses.
//
//   tagscr_box_bench CATALOG IMAGE DISKS ENTRIES [BOX]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "box/disk_recorder.hpp"
#include "box/sqlite_loaded.hpp"
#include "box/sqlite_store.hpp"
#include "tests/kit/label_streams.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Entry names like a real box: 100 extensions, names of letters and numbers.
box::DiskRecord disk_number(int disk, int entries, const std::string& image)
{
    static const std::vector<std::string> stems{"GAME", "DATA", "SETUP", "README", "INSTALL", "PROG", "TEXT", "SAVE"};
    box::DiskRecord record;
    record.program = "tagscr21";
    record.disk_name = "DISK " + std::to_string(disk);
    record.source_kind = "image";
    record.source_path = image;
    record.bytes_free = 1024;
    for (int e = 0; e < entries; ++e) {
        const int n = disk * entries + e;
        const std::string number = std::to_string(1000 + n % 200);
        const std::string ext = "E" + number.substr(2);  // E00 to E99, each on 1 entry in 100
        record.entries.push_back({stems[static_cast<std::size_t>(n) % stems.size()] + std::to_string(n % 9973), ext,
                                  static_cast<std::uint32_t>(n), 0x1065, 0x4820, 0x20});
    }
    record.entry_count = entries;
    // The label tagscr21 prints for the disk (two for more than 55 entries).
    const std::string label = test_kit::label_525(viewer::CommandSet::epson,
                                                  {record.disk_name, "Bench Owner", " 1024 ", std::min(entries, 110)});
    record.label_bytes.assign(label.begin(), label.end());
    record.printer_kind = "epson";
    return record;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The value that `percent` of them do not exceed.
double percentile(std::vector<double> values, std::size_t percent)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// The best of five finds, and the entries it found.
void time_find(box::BoxStore& store, const char* what, const char* text)
{
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const auto pattern = std::vector{*box::key_pattern(text)};
        const auto disks = std::get<std::vector<box::FoundDisk>>(store.find(pattern));
        times.push_back(milliseconds_since(start));
        found = 0;
        for (const auto& disk : disks) {
            found += disk.matches.size();
        }
    }
    std::printf("find %-16s %-10s %8.2f ms  (%zu entries)\n", what, text, *std::min_element(times.begin(), times.end()),
                found);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tagscr_box_bench CATALOG IMAGE DISKS ENTRIES [BOX]\n");
        return 2;
    }
    const auto& sqlite = box::loaded_sqlite();
    if (sqlite.get() == nullptr) {
        std::fprintf(stderr, "%s\n", sqlite.problem().c_str());
        return 1;
    }
    auto opened = box::SqliteStore::open(*sqlite.get(), argv[1], box::SqliteStore::Creation::allowed);
    if (auto* error = std::get_if<box::StoreError>(&opened)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
    }
    auto& store = *std::get<std::unique_ptr<box::SqliteStore>>(opened);
    box::StoreRecorder recorder(store, "bench", argc == 6 ? argv[5] : "");
    const int disks = std::stoi(argv[3]);
    const int entries = std::stoi(argv[4]);
    std::vector<double> times;
    for (int d = 0; d < disks; ++d) {
        auto record = disk_number(d, entries, argv[2]);
        const auto start = Clock::now();
        if (const auto problem = recorder.record(std::move(record))) {
            std::fprintf(stderr, "%s\n", problem->message.c_str());
            return 1;
        }
        times.push_back(milliseconds_since(start));
    }
    std::printf(
        "record a disk       median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms"
        "  (%d disks of %d entries, SHA-256 included)\n",
        median(times), percentile(times, 95), percentile(times, 99), percentile(times, 100), disks, entries);
    time_find(store, "exact name", "GAME4000.E00");
    time_find(store, "prefix", "INSTALL99*");
    time_find(store, "leading wildcard", "*.E17");
    time_find(store, "plain word", "ME40");
    return 0;
}
