// One track of a flux image, from what the drive's head saw to the sectors on
// it: the flux transitions (or, for a bit-cell image, the cells themselves)
// go through a software phase-locked loop that follows the speed of the
// drive and the jitter of the transitions, and the cells are searched for
// the address marks of the IBM formats, MFM (double and high density: the
// sync A1 with its missing clock, ID mark FE, data marks FB and F8) or FM
// (single density: the marks with their clock pattern C7), each field
// checked by its CRC-16-CCITT.
//
// The work is bounded whatever the input: a track gives at most
// largest_track_cells cells, at most largest_track_marks marks and at most
// largest_track_data bytes of sector data are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace host {

enum class CellCoding { mfm, fm };

inline constexpr std::size_t largest_track_flux = std::size_t{2} << 20;
inline constexpr std::size_t largest_track_cells = std::size_t{8} << 20;
inline constexpr std::size_t largest_track_marks = 16384;
inline constexpr std::size_t largest_track_data = std::size_t{2} << 20;
inline constexpr std::uint8_t largest_size_code = 6;  // 8192-byte sectors

// What a container gives of one track: flux intervals, or bit cells.
struct TrackSignal {
    // The times between flux transitions, in ticks of `tick_ns`
    // nanoseconds, every revolution one after another.
    std::vector<std::uint32_t> flux;
    double tick_ns = 25.0;
    // Or the cells, one a byte (0 or 1), as a bit-cell image holds them.
    std::vector<std::uint8_t> cells;
    // Where each revolution begins: an index into `flux`, or into `cells`
    // when the track comes as cells. Empty: one revolution.
    std::vector<std::size_t> revolution_starts;
    std::optional<CellCoding> coding;  // what the container says of the track
};

struct FoundSector {
    std::uint8_t cylinder = 0;  // as its ID names them
    std::uint8_t head = 0;
    std::uint8_t sector = 0;
    std::uint8_t size_code = 0;
    std::uint32_t revolution = 0;
    bool data_good = false;          // a data field followed the ID, its CRC right
    bool deleted = false;            // the data mark was F8
    std::vector<std::uint8_t> data;  // when data_good
};

struct TrackReading {
    CellCoding coding = CellCoding::mfm;
    std::vector<FoundSector> sectors;  // every ID read good, in the order found
};

// The sectors of the track: by the coding the signal names, else by the
// one its flux suggests, then by the other when that finds no ID.
[[nodiscard]] TrackReading read_track(const TrackSignal& signal, std::optional<CellCoding> preferred = std::nullopt);

// The cell width, in nanoseconds, for `coding` that the flux suggests
// (the shortest common interval is two MFM cells or one FM cell), and the
// coding it suggests; nothing when it holds too few transitions.
struct CellEstimate {
    double cell_ns = 0;
    CellCoding coding = CellCoding::mfm;
};
[[nodiscard]] std::optional<CellEstimate> estimate_cells(std::span<const std::uint32_t> flux, double tick_ns);

// The cells of the flux through the phase-locked loop, starting from a cell
// of `cell_ns`; `cell_starts` gets the cell index of each flux index in
// `flux_marks` (the revolution starts).
void flux_to_cells(std::span<const std::uint32_t> flux, double tick_ns, double cell_ns,
                   std::span<const std::size_t> flux_marks, std::vector<std::uint8_t>& cells,
                   std::vector<std::size_t>& cell_starts);

// The sectors in a stream of cells coded so.
[[nodiscard]] std::vector<FoundSector> find_sectors(std::span<const std::uint8_t> cells, CellCoding coding,
                                                    std::span<const std::size_t> revolution_starts);

// CRC-16-CCITT (polynomial 1021h, from FFFFh) of the bytes, going on from `crc`.
[[nodiscard]] std::uint16_t crc16_ccitt(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF);

}  // namespace host
