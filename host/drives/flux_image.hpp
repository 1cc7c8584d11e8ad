// Flux images: what an imaging device (Greaseweazle, KryoFlux, SuperCard Pro,
// an HxC emulator) recorded of a floppy disk below the level of its sectors,
// told by their content and read here, in this process, by bounded parsers
// of our own:
//
//   HFE v1 and v3 ("HXCPICFE", "HXCHFEV3")  the bit cells of each track side
//   SCP ("SCP")                              flux times of several revolutions
//   KryoFlux stream ("NAMEtt.s.raw")         one file a track side, flux and index
//
// Each track goes through the decoder of flux_track.hpp; the revolutions of
// a track are merged (a sector read good in any revolution is good; good
// copies that differ make it weak) and the disk is laid out by its boot
// sector, or by the IDs found where it has none. A 40-track disk imaged in an
// 80-track drive (IDs naming cylinder N on every other track) reads as the
// 40-track disk it is. The image file is only ever read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/drives/archived_disk.hpp"
#include "host/drives/flux_track.hpp"
#include "host/drives/sector_source.hpp"

namespace host {

// The tracks of a flux image as its container holds them, by the physical
// track the drive's head stood on.
class FluxContainer {
public:
    FluxContainer() = default;
    FluxContainer(const FluxContainer&) = delete;
    FluxContainer& operator=(const FluxContainer&) = delete;
    virtual ~FluxContainer() = default;

    [[nodiscard]] virtual unsigned cylinders() const = 0;
    [[nodiscard]] virtual unsigned heads() const = 0;
    // The signal of the track, or nothing when the image holds none for it
    // (or what it holds cannot be read).
    [[nodiscard]] virtual std::optional<TrackSignal> track(unsigned cylinder, unsigned head) = 0;
    // What the container says of itself that a reader should know ("SCP
    // checksum 0012ABCD, the file sums to 0012ABCE"); empty when all is well.
    [[nodiscard]] virtual std::string remark() const { return {}; }
};

struct OpenedFlux {
    std::unique_ptr<FluxContainer> container;
    std::string problem;  // when there is no container: why ("HFE: track list past the end")
};

// The kinds of flux image, in the order they are told apart by content.
struct FluxFormat {
    std::string_view name;
    // Whether the first bytes of a file are of this kind (`head` may be
    // shorter than a header when the file is).
    bool (*recognises)(std::span<const std::uint8_t> head);
    // The container over `file`, found at `path` (a KryoFlux stream reads its
    // sibling files).
    OpenedFlux (*open)(std::unique_ptr<SectorSource> file, const std::filesystem::path& path);
    // Whether the file holds the whole disk (a KryoFlux stream holds one
    // track side and reads its siblings).
    bool whole_disk_in_file;
};

// The format whose content the file has, or null.
[[nodiscard]] const FluxFormat* flux_format_of(SectorSource& file);

[[nodiscard]] OpenedFlux open_hfe(std::unique_ptr<SectorSource> file, const std::filesystem::path& path);
[[nodiscard]] OpenedFlux open_scp(std::unique_ptr<SectorSource> file, const std::filesystem::path& path);
[[nodiscard]] OpenedFlux open_kryoflux(std::unique_ptr<SectorSource> file, const std::filesystem::path& path);
// The KryoFlux stream files of a folder (NAMEtt.s.raw, the set of the first
// name in it), or nothing when it holds none.
[[nodiscard]] OpenedFlux open_kryoflux_folder(const std::filesystem::path& folder);

// A KryoFlux stream in memory: its flux, index marks and sample clock.
[[nodiscard]] TrackSignal parse_kryoflux_stream(std::span<const std::uint8_t> stream);

// Whether a file name is of a KryoFlux stream file ("track05.1.raw"), and
// which track and side it names.
struct StreamFileName {
    std::string set;  // the name before the track number ("track")
    unsigned track = 0;
    unsigned head = 0;
};
[[nodiscard]] std::optional<StreamFileName> stream_file_name(std::string_view name);

// The disk on the tracks of the container: its sectors, the missing ones
// as flaws ("track 0, side 1, sector 3: no data") and the weak and missing
// ones in `condition`; unknown_media when no track holds a sector.
[[nodiscard]] ArchiveReading read_flux_disk(FluxContainer& container);

}  // namespace host
