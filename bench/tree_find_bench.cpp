// The find of names over a catalogue of whole trees, driven by
// bench/tree_find_bench.py: fills an SQLite catalogue with DISKS records of
// the shape of a full 1.44M disk (its root listing, a tree of 200 files in
// 12 folders, 10 of the files ZIP archives of 20 members each, every file
// with a SHA-256), each kept in one transaction through the store recorder;
// then times find for an exact name, a prefix, `*.EXE` and a plain word,
// and gives the file's size.
//
//   tagscr_tree_find_bench CATALOG DISKS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "box/disk_recorder.hpp"
#include "box/sqlite_loaded.hpp"
#include "box/sqlite_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int files_a_disk = 200;
constexpr int archives_a_disk = 10;
constexpr int members_an_archive = 20;

// Names like a real box: a few stems, numbers that differ from disk to disk,
// the extensions of a DOS disk.
std::string file_name(int disk, int file)
{
    static const std::vector<std::string> stems{"GAME", "DATA", "SETUP", "README", "INSTALL", "PROG", "TEXT", "SAVE"};
    static const std::vector<std::string> exts{"EXE", "COM", "DAT", "TXT", "BAS", "DOC", "CFG", "OVL", "BAT", "PIC"};
    const int n = disk * files_a_disk + file;
    const auto at = static_cast<std::size_t>(n);
    return stems[at % stems.size()] + std::to_string(n % 99991 % 10000) + "." + exts[(at / 3) % exts.size()];
}

box::DiskRecord disk_number(int disk)
{
    box::DiskRecord record;
    record.program = "tagscr21";
    record.disk_name = "DISK " + std::to_string(disk);
    record.source_kind = "image";
    record.source_path = "box/disk" + std::to_string(disk) + ".img";
    record.source_size = 1474560;
    record.source_sha256 = std::string(64, 'a');
    record.bytes_free = 4096;
    record.tree_scope = box::TreeScope::whole;
    std::vector<std::string> folders{""};
    for (int top = 0; top < 4; ++top) {
        const std::string name = "DIR" + std::to_string(top);
        folders.push_back(name);
        record.entries.push_back({name, "", 0, 0x1065, 0x4820, 0x10});
        record.tree.push_back({name, 0, 0x1065, 0x4820, 0x10, ""});
        for (int sub = 0; sub < 2; ++sub) {
            folders.push_back(name + "\\SUB" + std::to_string(sub));
            record.tree.push_back({folders.back(), 0, 0x1065, 0x4820, 0x10, ""});
        }
    }
    const std::string digest(64, 'b');
    for (int file = 0; file < files_a_disk; ++file) {
        const std::string& in = folders[static_cast<std::size_t>(file) % folders.size()];
        const bool archive = file < archives_a_disk;
        std::string name = file_name(disk, file);
        if (archive) {
            name = name.substr(0, name.find('.')) + ".ZIP";
        }
        const std::string path = in.empty() ? name : in + "\\" + name;
        record.tree.push_back({path, 6900, 0x1065, 0x4820, 0x20, digest});
        if (in.empty()) {
            const auto dot = name.find('.');
            record.entries.push_back({name.substr(0, dot), name.substr(dot + 1), 6900, 0x1065, 0x4820, 0x20});
        }
        for (int member = 0; archive && member < members_an_archive; ++member) {
            record.members.push_back(
                {path, file_name(disk + 1, file * members_an_archive + member), 1000, 0x1065, 0x4820, false, false});
        }
    }
    record.entry_count = static_cast<int>(record.entries.size());
    record.label_bytes.assign(700, 'x');
    record.printer_kind = "epson";
    return record;
}

// The best of five finds, and the entries it found.
void time_find(box::BoxStore& store, const char* what, const char* text)
{
    std::vector<double> times;
    std::size_t found = 0;
    std::size_t disks_found = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const auto pattern = std::vector{*box::key_pattern(text)};
        const auto disks = std::get<std::vector<box::FoundDisk>>(store.find(pattern));
        times.push_back(milliseconds_since(start));
        found = 0;
        for (const auto& disk : disks) {
            found += disk.matches.size() + disk.tree_matches.size() + disk.member_matches.size();
        }
        disks_found = disks.size();
    }
    std::printf("find %-12s %-12s %8.2f ms  (%zu entries on %zu disks)\n", what, text,
                *std::min_element(times.begin(), times.end()), found, disks_found);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tagscr_tree_find_bench CATALOG DISKS\n");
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
    box::StoreRecorder recorder(store, "bench");
    const int disks = std::stoi(argv[2]);
    std::size_t names = 0;
    const auto filling = Clock::now();
    for (int d = 0; d < disks; ++d) {
        auto record = disk_number(d);
        names += record.entries.size() + record.tree.size() + record.members.size();
        if (const auto problem = recorder.record(std::move(record))) {
            std::fprintf(stderr, "%s\n", problem->message.c_str());
            return 1;
        }
    }
    std::printf("fill %d disks         %8.1f s   (%zu names: root entries, tree entries, archive members)\n", disks,
                milliseconds_since(filling) / 1000, names);
    const std::string exact = file_name(disks / 2, 41);  // one file of the disk in the middle
    time_find(store, "exact name", exact.c_str());
    time_find(store, "prefix", "INSTALL99*");
    time_find(store, "wildcard", "*.EXE");
    time_find(store, "plain word", "ME40");
    std::get<std::unique_ptr<box::SqliteStore>>(opened).reset();  // closed: the log checkpointed into the file
    const auto size = std::filesystem::file_size(argv[1]);
    std::printf("catalogue file       %8.1f MiB (%ju bytes a disk)\n", static_cast<double>(size) / (1 << 20),
                static_cast<std::uintmax_t>(size / static_cast<std::uintmax_t>(std::max(disks, 1))));
    return 0;
}
