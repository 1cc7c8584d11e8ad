// Makes flux images of a plain floppy image with the test kit's encoder,
// and reads a disk to its catalogue (open, free space, the whole root
// directory) as a label run does, timing each reading:
//   tagscr_flux_bench make PLAIN_IMAGE OUT.scp|OUT.hfe   (three revolutions, jitter, drift)
//   tagscr_flux_bench read REPEATS IMAGE [PLAIN_IMAGE]
// `read` prints the median and the fastest reading in milliseconds (the
// file's time stamp renewed before each, so that each decodes it), the flux
// bytes decoded a second, the time of one more reading of the file
// unchanged (the drives kept the disk), and whether the listing and bytes free are
// those of the plain image ("READS OTHERWISE" when not).
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/drives/host_drive_bay.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/flux_image_writer.hpp"

namespace {

struct DiskSeen {
    std::vector<std::string> names;
    long long bytes_free = -1;
    bool operator==(const DiskSeen&) const = default;
};

DiskSeen read_disk(const std::string& image)
{
    DiskSeen seen;
    auto opened = host::open_host_drive(image);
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

int make(const std::string& plain, const std::string& out)
{
    std::ifstream in(plain, std::ios::binary);
    test_kit::FluxDiskShape shape;
    shape.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (shape.image.size() != 1474560) {
        std::fprintf(stderr, "%s: not a 1.44M image\n", plain.c_str());
        return 2;
    }
    shape.jitter_ns = 100;
    shape.drift = 0.02;
    test_kit::write_file(out, out.ends_with(".hfe") ? test_kit::hfe_image(shape) : test_kit::scp_image(shape));
    return 0;
}

int read(int repeats, const std::string& image, const std::string& plain)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    DiskSeen seen;
    for (int i = 0; i < repeats; ++i) {
        // A new time stamp: the drives keep the last flux disk read by its
        // file's identity, and each reading here is to decode it.
        ::utimensat(AT_FDCWD, image.c_str(), nullptr, 0);
        const auto started = Clock::now();
        seen = read_disk(image);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    const auto again = Clock::now();
    const DiskSeen kept = read_disk(image);
    const double kept_ms = std::chrono::duration<double, std::milli>(Clock::now() - again).count();
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double size_mb = static_cast<double>(std::filesystem::file_size(image)) / 1e6;
    std::printf("%-12s %6.1f MB  median %7.1f ms  fastest %7.1f ms  %6.0f MB/s  again %5.2f ms  %zu entries",
                std::filesystem::path(image).filename().c_str(), size_mb, median, times.front(),
                size_mb / (median / 1000), kept_ms, seen.names.size());
    if (!plain.empty()) {
        std::printf("%s",
                    seen == read_disk(plain) && !seen.names.empty() ? "  as the plain image" : "  READS OTHERWISE");
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "make") {
        return make(args[1], args[2]);
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "read") {
        return read(std::max(1, std::atoi(args[1].c_str())), args[2], args.size() == 4 ? args[3] : "");
    }
    std::fprintf(stderr, "usage: tagscr_flux_bench make PLAIN OUT.scp|OUT.hfe | read REPEATS IMAGE [PLAIN]\n");
    return 2;
}
