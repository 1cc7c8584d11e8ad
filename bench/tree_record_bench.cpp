// Times the recording of one disk as a label run with a catalogue makes it:
// the drive opened, its free space and root directory read, the record kept
// in an SQLite catalogue; once with the root alone and once with the whole
// tree, every file's SHA-256, the members of its archives and its
// description as well. The disk is a full 1.44M image of 200 files in 12
// folders, 10 of them ZIP archives of 20 members each (made with zip), made
// with mtools in FOLDER:
//   tagscr_tree_bench FOLDER [REPEATS]
// One line a figure: median and 95th percentile in milliseconds, and the
// ratio of the medians (targets: the whole tree under 20 ms and at most
// twice the root alone).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box/disk_description.hpp"
#include "box/disk_recorder.hpp"
#include "box/disk_tree.hpp"
#include "box/entry_of_find_record.hpp"
#include "box/sqlite_loaded.hpp"
#include "box/sqlite_store.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/system/local_time_zone.hpp"
#include "programs/box/member_lister.hpp"

namespace {

using Clock = std::chrono::steady_clock;

bool mtools(const std::string& command)
{
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str()) == 0;
}

constexpr int archives = 10;
constexpr int members_an_archive = 20;

// A ZIP of 20 text members of about 400 bytes each, made with zip.
bool make_archive(const std::filesystem::path& folder, int number)
{
    const auto members = folder / ("members" + std::to_string(number));
    std::filesystem::create_directories(members);
    std::string names;
    for (int member = 0; member < members_an_archive; ++member) {
        const std::string name = "PART" + std::to_string(member) + ".TXT";
        std::ofstream text(members / name, std::ios::binary);
        for (int line = 0; line < 20; ++line) {
            text << "archive " << number << " member " << member << " line " << line << "\r\n";
        }
        names += " " + name;
    }
    const std::string command = "cd '" + members.string() + "' && zip -q -9 ../pack" + std::to_string(number) + ".zip" +
                                names + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// 12 folders (4 in the root, 2 in each of those), 200 files of about 6.8 KiB
// spread over the root and the folders, the first 10 of them ZIP archives:
// the disk nearly full.
bool make_disk(const std::filesystem::path& folder, const std::string& image)
{
    if (!mtools("mformat -C -i '" + image + "' -f 1440 -v BENCH ::")) {
        return false;
    }
    std::vector<std::string> folders{""};
    for (int top = 0; top < 4; ++top) {
        const std::string name = "DIR" + std::to_string(top);
        folders.push_back(name);
        for (int sub = 0; sub < 2; ++sub) {
            folders.push_back(name + "/SUB" + std::to_string(sub));
        }
    }
    for (std::size_t i = 1; i < folders.size(); ++i) {
        if (!mtools("mmd -i '" + image + "' '::" + folders[i] + "'")) {
            return false;
        }
    }
    const auto content = folder / "content";
    for (int file = 0; file < 200; ++file) {
        const bool archive = file < archives;
        if (archive && !make_archive(folder, file)) {
            return false;
        }
        if (!archive) {
            std::ofstream(content, std::ios::binary) << std::string(6900, static_cast<char>('a' + file % 26));
        }
        const auto source = archive ? folder / ("pack" + std::to_string(file) + ".zip") : content;
        const std::string& in = folders[static_cast<std::size_t>(file) % folders.size()];
        const std::string name = (in.empty() ? "" : in + "/") + (archive ? "PACK" : "FILE") + std::to_string(file) +
                                 (archive ? ".ZIP" : ".DAT");
        if (!mtools("mcopy -i '" + image + "' '" + source.string() + "' '::" + name + "'")) {
            return false;
        }
    }
    return true;
}

// The phases of one record, in milliseconds.
struct Phases {
    double drive = 0;         // opened, free space, root, the tree walked
    double digests = 0;       // the files' bytes read and their SHA-256
    double not_archives = 0;  // the lister asked of the files that are no archive
    double archives = 0;      // the lister's listing of the archives
    double description = 0;
    double image = 0;  // the rest of the record: the image's size and SHA-256...
    double rows = 0;   // ...and the store's rows and commit
};

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One record as the label run makes it; the count of the tree's entries
// and the archives' members, or -1.
long record_disk(const std::string& image, box::StoreRecorder& recorder, bool whole, Phases& phases)
{
    const auto start = Clock::now();
    host::HostDriveBay bay(image, std::nullopt);
    auto opened = bay.open(1);
    if (!opened.drive || !opened.drive->free_space().ok()) {
        return -1;
    }
    box::DiskRecord disk;
    disk.program = "tagscr21";
    disk.disk_name = "BENCH";
    disk.source_kind = "image";
    disk.source_path = image;
    machine::FindRecord record{};
    for (auto found = opened.drive->find_first("*.*", 0x3F, record); found.ok() && found.value == 0;
         found = opened.drive->find_next(record)) {
        disk.entries.push_back(box::entry_of_find_record(record));
    }
    disk.entry_count = static_cast<int>(disk.entries.size());
    if (whole) {
        const auto tree = opened.drive->whole_tree();
        if (!tree.ok()) {
            return -1;
        }
        const auto walked = Clock::now();
        phases.drive = milliseconds_between(start, walked);
        double listing = 0;
        const box::MemberLister lister = [&](std::span<const std::uint8_t> bytes) {
            const auto asked = Clock::now();
            auto members = programs::list_members(bytes);
            (members.kind.empty() ? phases.not_archives : phases.archives) += milliseconds_between(asked, Clock::now());
            listing += milliseconds_between(asked, Clock::now());
            return members;
        };
        phases.not_archives = phases.archives = 0;
        std::vector<std::string> notes;
        const auto digests = box::file_digests(*opened.drive, tree.value, notes, lister, disk.members);
        const auto digested = Clock::now();
        phases.digests = milliseconds_between(walked, digested) - listing;
        disk.description = box::read_description(*opened.drive, tree.value, disk.members, programs::read_member, notes);
        disk.tree_scope = box::TreeScope::whole;
        disk.tree = box::tree_files(tree.value, digests);
        disk.tree_notes = box::tree_notes(tree.value, notes);
        phases.description = milliseconds_between(digested, Clock::now());
    }
    const long entries = static_cast<long>(disk.tree.size() + disk.members.size());
    const auto completing = Clock::now();
    box::complete_record(disk, "bench");  // the image's size and SHA-256, as the recorder makes them
    const auto completed = Clock::now();
    phases.image = milliseconds_between(completing, completed);
    const bool failed = recorder.record(std::move(disk)).has_value();
    phases.rows = milliseconds_between(completed, Clock::now());
    return failed ? -1 : entries;
}

double at_percent(std::vector<double> values, std::size_t percent)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * percent / 100)];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tagscr_tree_bench FOLDER [REPEATS]\n");
        return 2;
    }
    host::settle_local_time_zone();  // as the label programs start
    const std::filesystem::path folder(argv[1]);
    const int repeats = argc == 3 ? std::atoi(argv[2]) : 50;
    const std::string image = (folder / "full.img").string();
    if (!make_disk(folder, image)) {
        std::fprintf(stderr, "mtools could not make the disk\n");
        return 1;
    }
    const auto& sqlite = box::loaded_sqlite();
    if (sqlite.get() == nullptr) {
        std::fprintf(stderr, "%s\n", sqlite.problem().c_str());
        return 1;
    }
    auto opened =
        box::SqliteStore::open(*sqlite.get(), (folder / "box.db").string(), box::SqliteStore::Creation::allowed);
    if (auto* error = std::get_if<box::StoreError>(&opened)) {
        std::fprintf(stderr, "%s\n", error->message.c_str());
        return 1;
    }
    box::StoreRecorder recorder(*std::get<std::unique_ptr<box::SqliteStore>>(opened), "bench");
    double medians[2] = {0, 0};
    std::vector<Phases> phases(static_cast<std::size_t>(repeats));
    for (const bool whole : {false, true}) {
        std::vector<double> times;
        long entries = 0;
        for (int i = 0; i < repeats; ++i) {
            const auto start = Clock::now();
            entries = record_disk(image, recorder, whole, phases[static_cast<std::size_t>(i)]);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (entries < 0) {
                std::fprintf(stderr, "the disk could not be recorded\n");
                return 1;
            }
        }
        medians[whole ? 1 : 0] = at_percent(times, 50);
        std::printf("%-34s median %7.2f ms  p95 %7.2f ms  (%ld tree entries and members)\n",
                    whole ? "record with the whole tree" : "record with the root alone", at_percent(times, 50),
                    at_percent(times, 95), entries);
    }
    // The medians of the whole tree's phases.
    const auto phase = [&](const char* what, double Phases::*of) {
        std::vector<double> values;
        for (const auto& p : phases) {
            values.push_back(p.*of);
        }
        std::printf("  %-32s median %7.2f ms\n", what, at_percent(values, 50));
    };
    phase("drive, root and tree walked", &Phases::drive);
    phase("files' bytes and SHA-256", &Phases::digests);
    phase("files told as no archive", &Phases::not_archives);
    phase("archives listed", &Phases::archives);
    phase("description", &Phases::description);
    phase("image's SHA-256", &Phases::image);
    phase("rows and commit", &Phases::rows);
    std::printf("whole tree / root alone: %.2fx (target at most 2x and under 20 ms)\n",
                medians[0] > 0 ? medians[1] / medians[0] : 0.0);
    return 0;
}
