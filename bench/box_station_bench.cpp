// One station of bench/box_server_bench.py: records disks into a catalogue
// of either kind (a file, or a server's connection) through the label
// programs' own recording code, opened as they open it, and times each
// disk; or times find over the catalogue; or counts what it holds.
//
//   tagscr_box_station_bench record CATALOG IMAGE STATION DISKS ENTRIES
//   tagscr_box_station_bench find CATALOG
//   tagscr_box_station_bench count CATALOG
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "box/disk_recorder.hpp"
#include "box/sqlite_loaded.hpp"
#include "box/store_opening.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Clock is the steady clock, so a change of the system time during a run can't bend a figure.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Entry names like a real box: 100 extensions, names of letters and numbers.
box::DiskRecord disk_number(int disk, int entries, const std::string& image)
{
    // Static, so the list is built once and not within each disk.
    static const std::vector<std::string> stems{"GAME", "DATA", "SETUP", "README", "INSTALL", "PROG", "TEXT", "SAVE"};
    box::DiskRecord record;
    record.program = "tagscr21";
    record.disk_name = "DISK " + std::to_string(disk);
    record.source_kind = "image";
    record.source_path = image;
    record.bytes_free = 1024;
    for (int e = 0; e < entries; ++e) {
        // Numbers run on from disk to disk: with 100 entries, disk 2 holds 200 to 299. Each
        // station starts again at disk 0, so stations given the same counts write the same names.
        const int n = disk * entries + e;
        // The 1000 keeps two digits for the extension: 7 gives "1007" and E07, 117 gives "1117"
        // and E17.
        const std::string number = std::to_string(1000 + n % 200);
        record.entries.push_back({stems[static_cast<std::size_t>(n) % stems.size()] + std::to_string(n % 9973),
                                  "E" + number.substr(2), static_cast<std::uint32_t>(n), 0x1065, 0x4820, 0x20});
    }
    record.entry_count = entries;
    // Filler of a fixed size; no label is rendered here.
    record.label_bytes.assign(700, 'x');
    record.printer_kind = "epson";
    return record;
}

// Sorts its own copy, so the caller's times keep their order. The index is cut to a whole number:
// of 100 values, 0.95 gives 94.05 and so the 95th smallest. The empty test also keeps size() - 1
// from wrapping round.
double at_fraction(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(static_cast<double>(values.size() - 1) * fraction)];
}

// Null when the catalogue can't be opened, with the reason already printed.
std::unique_ptr<box::BoxStore> opened(const std::string& where)
{
    const auto& sqlite = box::loaded_sqlite();
    box::StoreRequest request;
    request.where = where;
    request.creation = box::SqliteStore::Creation::allowed;
    // May be null: a missing SQLite doesn't end the run here, but goes to open_store along with
    // its reason.
    request.sqlite = sqlite.get();
    request.sqlite_problem = sqlite.problem();
    auto store = box::open_store(request);
    if (auto* fault = std::get_if<box::OpeningFault>(&store)) {
        std::fprintf(stderr, "%s\n", fault->message.c_str());
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<box::BoxStore>>(store));
}

int record(box::BoxStore& store, const std::string& image, const std::string& station, int disks, int entries)
{
    box::StoreRecorder recorder(store, station);
    std::vector<double> times;
    for (int d = 0; d < disks; ++d) {
        // Built before the clock starts, so that only the recording is timed; a new one for each
        // disk, as it is moved away.
        auto disk = disk_number(d, entries, image);
        const auto start = Clock::now();
        if (const auto problem = recorder.record(std::move(disk))) {
            std::fprintf(stderr, "%s\n", problem->message.c_str());
            return 1;
        }
        times.push_back(milliseconds_since(start));
    }
    // Median, then 95th percentile; a failed disk returns earlier, so no figures come from a
    // partial run.
    std::printf("%.3f %.3f\n", at_fraction(times, 0.5), at_fraction(times, 0.95));
    return 0;
}

// The best of five finds of each kind, and the entries each found.
int find(box::BoxStore& store)
{
    // The first is entry 4000 of disk_number: 4000 % 8 picks GAME, 4000 % 200 gives E00. It is
    // found only once a station has written more than 4000 entries.
    for (const char* text : {"GAME4000.E00", "INSTALL99*", "*.E17", "ME40"}) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const auto pattern = std::vector{*box::key_pattern(text)};
            const auto answer = store.find(pattern);
            // Taken before the answer is looked at, so counting the matches stays out of the time.
            times.push_back(milliseconds_since(start));
            if (const auto* error = std::get_if<box::StoreError>(&answer)) {
                std::fprintf(stderr, "%s\n", error->message.c_str());
                return 1;
            }
            // Counted afresh each round, or the five finds would add up.
            found = 0;
            for (const auto& disk : std::get<std::vector<box::FoundDisk>>(answer)) {
                found += disk.matches.size();
            }
        }
        std::printf("%s %.3f %zu\n", text, *std::min_element(times.begin(), times.end()), found);
    }
    return 0;
}

// Prints disks, distinct keys, distinct numbers and entries. The first three agree only if no two
// disks share a key or a number: four stations of 50 disks should give 200 three times.
int count(box::BoxStore& store)
{
    std::size_t disks = 0;
    std::size_t entries = 0;
    std::set<std::string> keys;
    std::set<std::int64_t> numbers;
    const auto problem = store.each_disk(false, [&](const box::StoredDisk& disk) {
        ++disks;
        // Sums the count kept with each record, not the length of its entry list.
        entries += static_cast<std::size_t>(disk.record.entry_count);
        keys.insert(disk.record.record_key);
        numbers.insert(disk.number);
    });
    // Tested before printing, as a walk that broke off leaves partial counts.
    if (problem) {
        std::fprintf(stderr, "%s\n", problem->message.c_str());
        return 1;
    }
    std::printf("%zu %zu %zu %zu\n", disks, keys.size(), numbers.size(), entries);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The exact count for record guards args[2] to args[5] below.
    if (args.size() < 2 || (args[0] == "record" && args.size() != 6)) {
        std::fprintf(stderr,
                     "usage: tagscr_box_station_bench record|find|count CATALOG [IMAGE STATION DISKS ENTRIES]\n");
        return 2;
    }
    // Held here until the command returns, so it outlives the recorder that record() makes on it.
    auto store = opened(args[1]);
    if (!store) {
        return 1;
    }
    if (args[0] == "record") {
        return record(*store, args[2], args[3], std::stoi(args[4]), std::stoi(args[5]));
    }
    return args[0] == "find" ? find(*store) : count(*store);
}
