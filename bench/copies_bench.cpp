// The cost of finding the copies in a catalogue: fills an SQLite catalogue
// with DISKS disks of FILES files in their trees (each seventh disk a copy
// of the first by its files, each disk sharing a tenth of its files with
// the disk before it), then times the store's grouping of the copies and
// its listing of the files that several disks hold, best of five, and says
// the peak memory of the process once filled and after each; then the
// copies of one disk as show finds them, of a disk with many copies and of
// one with none.
//
//   tagscr_copies_bench CATALOG DISKS FILES
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "box/sqlite_loaded.hpp"
#include "box/sqlite_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A file's SHA-256 as 64 hex digits of its number.
std::string digest_of(long number)
{
    char text[65];
    std::snprintf(text, sizeof text, "%064lx", number);
    return text;
}

box::DiskRecord disk_number(int disk, int files)
{
    box::DiskRecord record;
    record.record_key = "disk-" + std::to_string(disk);
    record.program = "tagbox";
    record.recorded_at = "2024-05-01T12:00:00Z";
    record.disk_name = "DISK " + std::to_string(disk);
    record.outcome = box::Outcome::added;
    record.source_kind = "image";
    record.source_path = "/box/disk" + std::to_string(disk) + ".img";
    record.tree_scope = box::TreeScope::whole;
    const int like = disk % 7 == 0 ? 0 : disk;
    for (int f = 0; f < files; ++f) {
        const bool shared = like != 0 && f % 10 == 0;
        const long content = shared ? static_cast<long>(like - 1) * files + f : static_cast<long>(like) * files + f;
        record.tree.push_back({"GAMES\\FILE" + std::to_string(f) + ".DAT",
                               static_cast<std::uint32_t>(1000 + content % 4096), 0x1065, 0x4820, 0x20,
                               digest_of(content)});
    }
    return record;
}

template <typename Run>
double best_of_five(Run run)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(milliseconds_since(start));
    }
    return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tagscr_copies_bench CATALOG DISKS FILES\n");
        return 2;
    }
    const auto& sqlite = box::loaded_sqlite();
    if (sqlite.get() == nullptr) {
        std::fprintf(stderr, "%s\n", sqlite.problem().c_str());
        return 1;
    }
    auto opened = box::SqliteStore::open(*sqlite.get(), argv[1], box::Creation::allowed);
    if (auto* error = std::get_if<box::StoreError>(&opened)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
    }
    auto& store = *std::get<std::unique_ptr<box::SqliteStore>>(opened);
    const int disks = std::stoi(argv[2]);
    const int files = std::stoi(argv[3]);
    for (int disk = 0; disk < disks; ++disk) {
        if (std::holds_alternative<box::StoreError>(store.add(disk_number(disk, files)))) {
            std::fprintf(stderr, "disk %d not kept\n", disk);
            return 1;
        }
    }
    rusage filled{};
    ::getrusage(RUSAGE_SELF, &filled);
    std::size_t groups = 0;
    const double copies = best_of_five([&] { groups = std::get<std::vector<box::CopyGroup>>(store.copies()).size(); });
    rusage grouped{};
    ::getrusage(RUSAGE_SELF, &grouped);
    std::size_t shared = 0;
    const double shared_time = best_of_five([&] {
        shared = 0;
        static_cast<void>(store.each_shared_file([&](const box::SharedFile&) { ++shared; }));
    });
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // What show asks for one disk: the copies of the first (a copy every
    // seventh disk) and of the second (none).
    const auto copies_of = [&](std::int64_t number) {
        std::size_t found = 0;
        const double time = best_of_five([&] {
            const auto group = std::get<std::optional<box::CopyGroup>>(store.copies_of(number));
            found = group ? group->disks.size() : 0;
        });
        return std::pair{time, found};
    };
    const auto [many, many_found] = copies_of(1);
    const auto [none, none_found] = copies_of(2);
    std::printf(
        "%d disks of %d files: copies %.1f ms (%zu groups), shared files %.1f ms (%zu files); "
        "peak %ld KiB filled, %ld KiB after the copies, %ld KiB after the shared files; "
        "copies of disk 1 %.1f ms (%zu disks), of disk 2 %.2f ms (%zu disks)\n",
        disks, files, copies, groups, shared_time, shared, filled.ru_maxrss, grouped.ru_maxrss, usage.ru_maxrss, many,
        many_found, none, none_found);
    return 0;
}
