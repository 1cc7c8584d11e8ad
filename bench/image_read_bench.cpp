// Times the reading of one disk, as a label run reads it (open, free space,
// the whole root directory), over the images named on the command line:
//   tagscr_image_bench REPEATS PLAIN_IMAGE [ARCHIVED_IMAGE...]
// For the plain image it times the drives' own reader and LibDsk's raw
// driver in this process, and checks that both read the same; for each
// archived image the drives' way (LibDsk in a child process). One line a
// figure: median and 95th percentile in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/drives/boot_sector.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/libdsk_library.hpp"
#include "host/drives/libdsk_sector_source.hpp"

namespace {

struct DiskSeen {
    std::vector<std::string> names;
    long long bytes_free = -1;
    bool operator==(const DiskSeen&) const = default;
};

DiskSeen read_drive(machine::OpenedDrive opened)
{
    DiskSeen seen;
    if (!opened.drive) {
        return seen;
    }
    const auto space = opened.drive->free_space();
    if (space.ok()) {
        seen.bytes_free = static_cast<long long>(space.value.sectors_per_cluster) * space.value.free_clusters *
                          space.value.bytes_per_sector;
    }
    machine::FindRecord record{};
    for (auto found = opened.drive->find_first("*.*", 0x3F, record); found.ok() && found.value == 0;
         found = opened.drive->find_next(record)) {
        seen.names.emplace_back(reinterpret_cast<const char*>(record.data() + machine::find_record_offset::name));
    }
    return seen;
}

DiskSeen read_with_libdsk_raw(const std::string& image)
{
    const machine::LibDsk* library = machine::libdsk();
    if (library == nullptr) {
        return {};
    }
    auto opened = machine::LibDskSectorSource::open(*library, image, "raw");
    if (!opened.source) {
        return {};
    }
    const auto volume = machine::find_volume(*opened.source);
    if (!volume.ok()) {
        return {};
    }
    opened.source->use_layout(volume.value);
    return read_drive({std::make_unique<machine::ImageDrive>(std::move(opened.source), volume.value)});
}

void time_reading(const std::string& what, int repeats, const std::function<DiskSeen()>& read, const DiskSeen& expected)
{
    std::vector<double> times;
    bool same = true;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const DiskSeen seen = read();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        same = same && seen == expected;
    }
    std::sort(times.begin(), times.end());
    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    std::printf("%-44s median %7.3f ms  p95 %7.3f ms  %s\n", what.c_str(), times[times.size() / 2], p95,
                same ? "reads the same" : "READS OTHERWISE");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPEATS PLAIN_IMAGE [ARCHIVED_IMAGE...]\n", argv[0]);
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    const std::string plain = argv[2];
    const DiskSeen expected = read_drive(machine::open_host_drive(plain));
    if (expected.bytes_free < 0) {
        std::fprintf(stderr, "%s: not a readable plain image\n", plain.c_str());
        return 2;
    }
    std::printf("%zu entries, %lld bytes free\n", expected.names.size(), expected.bytes_free);
    time_reading(
        "plain image, the drives' own reader", repeats, [&] { return read_drive(machine::open_host_drive(plain)); },
        expected);
    time_reading(
        "plain image, LibDsk's raw driver", repeats, [&] { return read_with_libdsk_raw(plain); }, expected);
    for (int i = 3; i < argc; ++i) {
        const std::string image = argv[i];
        time_reading(
            image.substr(image.find_last_of('/') + 1) + ", LibDsk in a child", repeats,
            [&] { return read_drive(machine::open_host_drive(image)); }, expected);
    }
    return 0;
}
