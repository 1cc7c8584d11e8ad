// The disk on the tracks of a flux image: the revolutions of each track
// merged, the tracks laid out as DOS numbers its sectors.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/drives/boot_sector.hpp"
#include "host/drives/flux_image.hpp"

namespace host {
namespace {

constexpr unsigned largest_cylinders = 90;
constexpr unsigned largest_heads = 2;
constexpr std::uint32_t largest_track_sectors = 63;
constexpr std::uint64_t largest_disk = std::uint64_t{4} << 20;
// The tracks are decoded by this many threads at most (each holds one
// track's flux and cells).
constexpr unsigned largest_workers = 6;

// A sector number of a track, its revolutions merged.
struct MergedSector {
    bool good = false;
    bool weak = false;
    std::uint8_t size_code = 0;
    std::vector<std::uint8_t> data;
};

struct TrackSectors {
    std::array<MergedSector, 256> by_number{};
    std::uint32_t highest_number = 0;       // of the IDs read good
    std::optional<std::uint8_t> size_code;  // of the first ID
    std::optional<std::uint8_t> cylinder;   // that most IDs name
    bool any = false;
};

// Within a revolution the first good copy of a sector counts, as a disk
// controller takes the first it meets; across revolutions any good copy
// does, and copies that differ make the sector weak.
TrackSectors merge(const TrackReading& reading)
{
    TrackSectors track;
    std::array<std::int64_t, 256> taken_in{};
    taken_in.fill(-1);
    std::map<std::uint8_t, std::size_t> cylinders;
    for (const FoundSector& found : reading.sectors) {
        track.any = true;
        ++cylinders[found.cylinder];
        if (!track.size_code) {
            track.size_code = found.size_code;
        }
        track.highest_number = std::max<std::uint32_t>(track.highest_number, found.sector);
        if (!found.data_good || taken_in[found.sector] == static_cast<std::int64_t>(found.revolution)) {
            continue;
        }
        taken_in[found.sector] = found.revolution;
        MergedSector& merged = track.by_number[found.sector];
        if (!merged.good) {
            merged.good = true;
            merged.size_code = found.size_code;
            merged.data = found.data;
        } else if (merged.data != found.data) {
            merged.weak = true;
        }
    }
    if (!cylinders.empty()) {
        track.cylinder = std::max_element(cylinders.begin(), cylinders.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->first;
    }
    return track;
}

struct Layout {
    std::uint32_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectors_per_track = 0;
    std::uint32_t sector_size = 0;
};

// The layout that the boot sector gives, where it has a parameter block
// that can be read.
std::optional<Layout> layout_of_boot(const MergedSector& boot)
{
    if (!boot.good || boot.data.size() != boot_sector_size) {
        return std::nullopt;
    }
    const FatGeometry geometry = geometry_from_bpb(std::span<const std::uint8_t, boot_sector_size>(boot.data));
    if (!is_readable(geometry) || geometry.sectors_per_track < 1 ||
        geometry.sectors_per_track > largest_track_sectors || geometry.heads < 1 || geometry.heads > largest_heads) {
        return std::nullopt;
    }
    const std::uint64_t per_cylinder = std::uint64_t{geometry.sectors_per_track} * geometry.heads;
    const std::uint64_t cylinders = (geometry.total_sectors + per_cylinder - 1) / per_cylinder;
    if (cylinders < 1 || cylinders > largest_cylinders) {
        return std::nullopt;
    }
    return Layout{static_cast<std::uint32_t>(cylinders), geometry.heads, geometry.sectors_per_track,
                  geometry.bytes_per_sector};
}

class FluxDisk {
public:
    explicit FluxDisk(FluxContainer& container)
        : cylinders_(std::min(container.cylinders(), largest_cylinders * 2)),
          heads_(std::min(container.heads(), largest_heads)),
          tracks_(std::size_t{cylinders_} * heads_)
    {
        // Track 0 first, for the coding the others are tried in first; then
        // the rest by a few threads, which take the container in turn.
        std::optional<CellCoding> coding = decode(container, 0, std::nullopt);
        std::atomic<std::size_t> next{1};
        std::mutex container_use;
        const auto work = [&] {
            for (std::size_t index = next++; index < tracks_.size(); index = next++) {
                std::optional<TrackSignal> signal;
                {
                    const std::lock_guard lock(container_use);
                    signal =
                        container.track(static_cast<unsigned>(index / heads_), static_cast<unsigned>(index % heads_));
                }
                if (signal) {
                    tracks_[index] = merge(read_track(*signal, coding));
                }
            }
        };
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1U, largest_workers);
        std::vector<std::jthread> threads;
        for (unsigned w = 1; w < workers && w < tracks_.size(); ++w) {
            try {
                threads.emplace_back([&] {
                    // Signals go to the program's own thread, not to these.
                    sigset_t all;
                    sigfillset(&all);
                    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
                    work();
                });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones there are do the work
            }
        }
        work();
        threads.clear();
        step_ = double_stepped() ? 2 : 1;
    }

    [[nodiscard]] bool any() const
    {
        return std::any_of(tracks_.begin(), tracks_.end(), [](const TrackSectors& t) { return t.any; });
    }

    // The track of DOS's cylinder and head, or null when the image has none.
    [[nodiscard]] const TrackSectors* track(std::uint32_t cylinder, std::uint32_t head) const
    {
        const std::uint64_t physical = std::uint64_t{cylinder} * step_;
        if (physical >= cylinders_ || head >= heads_) {
            return nullptr;
        }
        return &tracks_[physical * heads_ + head];
    }

    [[nodiscard]] Layout layout() const
    {
        const TrackSectors* first = track(0, 0);
        if (first != nullptr) {
            if (const auto from_boot = layout_of_boot(first->by_number[1])) {
                return *from_boot;
            }
        }
        // No parameter block: as far as the IDs go.
        Layout layout;
        layout.heads = 1;
        for (std::uint32_t cylinder = 0; cylinder * step_ < cylinders_; ++cylinder) {
            for (std::uint32_t head = 0; head < heads_; ++head) {
                const TrackSectors* t = track(cylinder, head);
                if (t == nullptr || !t->any) {
                    continue;
                }
                layout.cylinders = cylinder + 1;
                layout.heads = std::max(layout.heads, head + 1);
                layout.sectors_per_track =
                    std::max(layout.sectors_per_track, std::min(t->highest_number, largest_track_sectors));
                if (layout.sector_size == 0 && t->size_code && *t->size_code <= largest_size_code) {
                    layout.sector_size = 128U << *t->size_code;
                }
            }
        }
        layout.cylinders = std::min(layout.cylinders, largest_cylinders);
        if (layout.sector_size == 0) {
            layout.sector_size = 512;
        }
        return layout;
    }

private:
    // Decodes one track; the coding its sectors were found in.
    std::optional<CellCoding> decode(FluxContainer& container, std::size_t index, std::optional<CellCoding> coding)
    {
        if (index >= tracks_.size()) {
            return coding;
        }
        const auto signal =
            container.track(static_cast<unsigned>(index / heads_), static_cast<unsigned>(index % heads_));
        if (!signal) {
            return coding;
        }
        const TrackReading reading = read_track(*signal, coding);
        tracks_[index] = merge(reading);
        return reading.sectors.empty() ? coding : std::optional(reading.coding);
    }

    // IDs that name cylinder N on physical track 2N, on more tracks than
    // IDs naming their own track: a 40-track disk in an 80-track drive.
    [[nodiscard]] bool double_stepped() const
    {
        unsigned own = 0;
        unsigned halved = 0;
        for (unsigned cylinder = 1; cylinder < cylinders_; ++cylinder) {
            for (unsigned head = 0; head < heads_; ++head) {
                const auto& named = tracks_[std::size_t{cylinder} * heads_ + head].cylinder;
                if (!named) {
                    continue;
                }
                if (*named == cylinder) {
                    ++own;
                } else if (cylinder % 2 == 0 && *named * 2U == cylinder) {
                    ++halved;
                }
            }
        }
        return halved > own;
    }

    unsigned cylinders_;
    unsigned heads_;
    std::vector<TrackSectors> tracks_;
    unsigned step_ = 1;
};

std::string place(std::uint32_t cylinder, std::uint32_t head, std::uint32_t sector)
{
    return "track " + std::to_string(cylinder) + ", side " + std::to_string(head) + ", sector " +
           std::to_string(sector);
}

}  // namespace

ArchiveReading read_flux_disk(FluxContainer& container)
{
    ArchiveReading reading;
    const FluxDisk disk(container);
    if (!disk.any()) {
        reading.fault = machine::DeviceFault::unknown_media;
        reading.detail = "no MFM or FM sector on the disk";
        return reading;
    }
    const Layout layout = disk.layout();
    const std::uint64_t size =
        std::uint64_t{layout.cylinders} * layout.heads * layout.sectors_per_track * layout.sector_size;
    if (size == 0 || size > largest_disk) {
        reading.fault = machine::DeviceFault::unknown_media;
        reading.detail = "no floppy disk layout in the sectors found";
        return reading;
    }
    ArchivedDisk& out = reading.disk;
    out.size = size;
    out.sector_size = layout.sector_size;
    out.sectors.assign(static_cast<std::size_t>(size), 0);
    out.condition.remark = container.remark();
    std::uint64_t index = 0;
    for (std::uint32_t cylinder = 0; cylinder < layout.cylinders; ++cylinder) {
        for (std::uint32_t head = 0; head < layout.heads; ++head) {
            const TrackSectors* track = disk.track(cylinder, head);
            for (std::uint32_t number = 1; number <= layout.sectors_per_track; ++number, ++index) {
                const MergedSector* sector = track != nullptr ? &track->by_number[number] : nullptr;
                if (sector != nullptr && sector->good && sector->data.size() == layout.sector_size) {
                    std::copy(sector->data.begin(), sector->data.end(),
                              out.sectors.begin() + static_cast<std::ptrdiff_t>(index * layout.sector_size));
                    if (sector->weak) {
                        out.condition.sectors.push_back({cylinder, head, number, SectorCondition::State::weak});
                    }
                    continue;
                }
                out.flaws.push_back(
                    {index, machine::DeviceFault::general_failure, place(cylinder, head, number) + ": no data"});
                out.condition.sectors.push_back({cylinder, head, number, SectorCondition::State::missing});
            }
        }
    }
    return reading;
}

}  // namespace host
