#include "host/drives/flux_track.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {
namespace {

// The estimate looks at the first transitions of a track, binned by time.
constexpr std::size_t estimate_sample = 65536;
constexpr double bin_ns = 40.0;
constexpr std::size_t bin_count = 400;  // up to 16 microseconds
constexpr std::size_t fewest_transitions = 64;

// The loop: how far the cell may stray from where it started, how much of
// a transition's error moves the cell width and how much of it is kept as
// the phase of the next cell.
constexpr double widest_drift = 0.2;
constexpr double frequency_gain = 0.04;
constexpr double phase_kept = 0.45;
// An interval of more cells than this is a stretch without flux (a worn
// spot, an unformatted gap): it gives zeros up to this bound, and the loop
// starts again from the width it began with.
constexpr long longest_run = 24;
constexpr std::size_t reciprocal_interval = 16;
// The cells of a track kept for the next (a high-density track of three
// revolutions has 600000); more are given back.
constexpr std::size_t kept_cells = std::size_t{2} << 20;

// The raw cells of three MFM syncs (A1 with its clock bit between bits 4
// and 5 missing), and of the FM marks behind a gap byte 00 (clock FF).
constexpr std::uint64_t mfm_sync = 0x4489'4489'4489;
constexpr std::uint64_t mfm_sync_mask = 0xFFFF'FFFF'FFFF;
constexpr std::uint32_t fm_gap = 0xAAAA'0000;
constexpr std::uint8_t sync_byte = 0xA1;

constexpr std::uint8_t id_mark = 0xFE;
constexpr std::size_t id_bytes = 4;
constexpr std::size_t crc_bytes = 2;
// How far after an ID's CRC its data mark may stand, in bytes.
constexpr std::size_t mfm_data_reach = 64;
constexpr std::size_t fm_data_reach = 40;
constexpr std::size_t cells_per_byte = 16;

enum class MarkKind { id, data, deleted };

struct Mark {
    MarkKind kind;
    std::uint8_t byte;   // the mark as it stood
    std::size_t fields;  // the cell where the bytes after the mark begin
};

constexpr std::array<std::uint16_t, 256> crc_table = [] {
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x8000) != 0 ? (value << 1) ^ 0x1021 : value << 1;
        }
        table[i] = static_cast<std::uint16_t>(value);
    }
    return table;
}();

std::optional<MarkKind> kind_of_mark(std::uint8_t byte)
{
    switch (byte) {
    case id_mark: return MarkKind::id;
    case 0xFB:
    case 0xFA: return MarkKind::data;
    case 0xF8:
    case 0xF9: return MarkKind::deleted;
    default: return std::nullopt;
    }
}

// The FM marks with their clock C7, as cells.
std::optional<std::uint8_t> fm_mark_of(std::uint16_t cells)
{
    switch (cells) {
    case 0xF57E: return 0xFE;
    case 0xF56F: return 0xFB;
    case 0xF56E: return 0xFA;
    case 0xF56B: return 0xF9;
    case 0xF56A: return 0xF8;
    default: return std::nullopt;
    }
}

// The data bits of the byte whose 16 cells begin at `at` (clock first).
std::uint8_t byte_at(const std::uint8_t* cells, std::size_t at)
{
    const std::uint8_t* c = cells + at + 1;
    return static_cast<std::uint8_t>((c[0] << 7) | (c[2] << 6) | (c[4] << 5) | (c[6] << 4) | (c[8] << 3) |
                                     (c[10] << 2) | (c[12] << 1) | c[14]);
}

// Reads `out.size()` bytes from cell `at`; false when the cells end first.
bool bytes_at(std::span<const std::uint8_t> cells, std::size_t at, std::span<std::uint8_t> out)
{
    if (at > cells.size() || out.size() > (cells.size() - at) / cells_per_byte) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = byte_at(cells.data(), at + i * cells_per_byte);
    }
    return true;
}

std::vector<Mark> find_marks(std::span<const std::uint8_t> cells, CellCoding coding)
{
    std::vector<Mark> marks;
    const std::size_t count = cells.size();
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < count && marks.size() < largest_track_marks; ++i) {
        shift = (shift << 1) | cells[i];
        if (coding == CellCoding::mfm) {
            if ((shift & mfm_sync_mask) != mfm_sync || i + 1 + cells_per_byte > count) {
                continue;
            }
            const std::uint8_t byte = byte_at(cells.data(), i + 1);
            if (const auto kind = kind_of_mark(byte)) {
                marks.push_back({*kind, byte, i + 1 + cells_per_byte});
                i += cells_per_byte;
                shift = 0;
            }
        } else {
            if ((shift & 0xFFFF'0000) != fm_gap) {
                continue;
            }
            if (const auto byte = fm_mark_of(static_cast<std::uint16_t>(shift))) {
                marks.push_back({*kind_of_mark(*byte), *byte, i + 1});
                shift = 0;
            }
        }
    }
    return marks;
}

// The CRC of a field from its mark on: three syncs before the mark in MFM.
std::uint16_t field_crc(CellCoding coding, std::uint8_t mark, std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    if (coding == CellCoding::mfm) {
        const std::array<std::uint8_t, 3> syncs{sync_byte, sync_byte, sync_byte};
        crc = crc16_ccitt(syncs, crc);
    }
    const std::array<std::uint8_t, 1> head{mark};
    return crc16_ccitt(bytes, crc16_ccitt(head, crc));
}

std::uint32_t revolution_of(std::size_t cell, std::span<const std::size_t> starts)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), cell);
    return after == starts.begin() ? 0 : static_cast<std::uint32_t>(after - starts.begin() - 1);
}

std::optional<CellCoding> other(std::optional<CellCoding> coding)
{
    if (!coding) {
        return std::nullopt;
    }
    return *coding == CellCoding::mfm ? CellCoding::fm : CellCoding::mfm;
}

// The bins of the intervals around `centre`, within `spread` of it.
double population(std::span<const std::uint32_t> bins, double centre, double spread)
{
    const auto low = static_cast<std::size_t>(std::max(0.0, centre * (1 - spread) / bin_ns));
    const auto high = std::min(bins.size() - 1, static_cast<std::size_t>(centre * (1 + spread) / bin_ns));
    double sum = 0;
    for (std::size_t b = low; b <= high && b < bins.size(); ++b) {
        sum += bins[b];
    }
    return sum;
}

}  // namespace

std::uint16_t crc16_ccitt(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ crc_table[((crc >> 8) ^ byte) & 0xFF]);
    }
    return crc;
}

std::optional<CellEstimate> estimate_cells(std::span<const std::uint32_t> flux, double tick_ns)
{
    std::array<std::uint32_t, bin_count> bins{};
    std::size_t counted = 0;
    for (const std::uint32_t ticks : flux.first(std::min(flux.size(), estimate_sample))) {
        const double ns = ticks * tick_ns;
        const auto bin = static_cast<std::size_t>(ns / bin_ns);
        if (bin > 0 && bin < bin_count) {
            ++bins[bin];
            ++counted;
        }
    }
    if (counted < fewest_transitions) {
        return std::nullopt;
    }
    const std::uint32_t highest = *std::max_element(bins.begin(), bins.end());
    std::size_t peak = 0;
    while (bins[peak] < highest / 8) {
        ++peak;
    }
    while (peak + 1 < bin_count && bins[peak + 1] >= bins[peak]) {
        ++peak;
    }
    // The mean of the peak's interval, weighted by the bins around it.
    const double centre = (static_cast<double>(peak) + 0.5) * bin_ns;
    double weight = 0;
    double sum = 0;
    for (std::size_t b = 0; b < bin_count; ++b) {
        const double at = (static_cast<double>(b) + 0.5) * bin_ns;
        if (at >= centre * 0.8 && at <= centre * 1.2) {
            weight += bins[b];
            sum += bins[b] * at;
        }
    }
    const double shortest = sum / weight;
    // MFM has intervals of 2, 3 and 4 cells; FM of 1 and 2 only.
    const bool three_halves = population(bins, shortest * 1.5, 0.08) * 20 >= population(bins, shortest, 0.15);
    if (three_halves) {
        return CellEstimate{shortest / 2, CellCoding::mfm};
    }
    return CellEstimate{shortest, CellCoding::fm};
}

void flux_to_cells(std::span<const std::uint32_t> flux, double tick_ns, double cell_ns,
                   std::span<const std::size_t> flux_marks, std::vector<std::uint8_t>& cells,
                   std::vector<std::size_t>& cell_starts)
{
    cell_starts.clear();
    if (!(cell_ns > 0) || !(tick_ns > 0)) {
        cells.clear();
        return;
    }
    // 1/n for the cells an interval may span, so that the loop divides once
    // a transition, for the width's reciprocal.
    static constexpr auto reciprocal = [] {
        std::array<double, longest_run + 1> table{};
        for (long n = 1; n <= longest_run; ++n) {
            table[static_cast<std::size_t>(n)] = 1.0 / static_cast<double>(n);
        }
        return table;
    }();
    cells.resize(std::min(largest_track_cells, flux.size() * 5 + 64));
    std::uint8_t* out = cells.data();
    std::size_t used = 0;
    const double slowest = cell_ns * (1 + widest_drift);
    const double fastest = cell_ns * (1 - widest_drift);
    double period = cell_ns;
    double inverse = 1 / period;
    double phase = 0;
    std::size_t next_mark = 0;
    std::size_t next_stop = flux_marks.empty() ? flux.size() : std::min(flux_marks[0], flux.size());
    for (std::size_t i = 0; i < flux.size(); ++i) {
        if (i == next_stop) {
            while (next_mark < flux_marks.size() && flux_marks[next_mark] <= i) {
                cell_starts.push_back(used);
                ++next_mark;
            }
            next_stop = next_mark < flux_marks.size() ? std::min(flux_marks[next_mark], flux.size()) : flux.size();
        }
        const double t = static_cast<double>(flux[i]) * tick_ns + phase;
        // t is never below half a cell short of zero, and n is at least 1.
        auto n = static_cast<long>(t * inverse + 0.5);  // NOLINT(bugprone-incorrect-roundings)
        n = std::clamp(n, 1L, longest_run);
        const auto cells_now = static_cast<std::size_t>(n);
        if (used + cells_now > cells.size()) {
            if (cells.size() >= largest_track_cells) {
                break;
            }
            cells.resize(std::min(largest_track_cells, cells.size() * 2 + cells_now));
            out = cells.data();
            if (used + cells_now > cells.size()) {
                break;
            }
        }
        std::fill_n(out + used, cells_now - 1, std::uint8_t{0});
        out[used + cells_now - 1] = 1;
        used += cells_now;
        const double error = t - static_cast<double>(n) * period;
        if (n == longest_run && error > period) {
            // A stretch without flux: the loop starts again.
            period = cell_ns;
            inverse = 1 / period;
            phase = 0;
            continue;
        }
        period = std::clamp(period + frequency_gain * error * reciprocal[cells_now], fastest, slowest);
        // The width moves little from one transition to the next: its
        // reciprocal is taken anew every few, off the loop's critical path.
        if (i % reciprocal_interval == 0) {
            inverse = 1 / period;
        }
        phase = error * phase_kept;
    }
    while (next_mark < flux_marks.size()) {
        cell_starts.push_back(used);
        ++next_mark;
    }
    cells.resize(used);
}

std::vector<FoundSector> find_sectors(std::span<const std::uint8_t> cells, CellCoding coding,
                                      std::span<const std::size_t> revolution_starts)
{
    const std::vector<Mark> marks = find_marks(cells, coding);
    const std::size_t reach = (coding == CellCoding::mfm ? mfm_data_reach : fm_data_reach) * cells_per_byte;
    std::vector<FoundSector> found;
    std::size_t data_decoded = 0;
    std::array<std::uint8_t, id_bytes + crc_bytes> id{};
    std::vector<std::uint8_t> field;
    for (std::size_t m = 0; m < marks.size(); ++m) {
        const Mark& mark = marks[m];
        if (mark.kind != MarkKind::id || !bytes_at(cells, mark.fields, id) || field_crc(coding, mark.byte, id) != 0) {
            continue;
        }
        FoundSector sector;
        sector.cylinder = id[0];
        sector.head = id[1];
        sector.sector = id[2];
        sector.size_code = id[3];
        sector.revolution = revolution_of(mark.fields, revolution_starts);
        const std::size_t id_end = mark.fields + (id_bytes + crc_bytes) * cells_per_byte;
        const bool data_follows = m + 1 < marks.size() && marks[m + 1].kind != MarkKind::id &&
                                  marks[m + 1].fields >= id_end && marks[m + 1].fields - id_end <= reach;
        if (data_follows && sector.size_code <= largest_size_code) {
            const Mark& data = marks[m + 1];
            const std::size_t length = std::size_t{128} << sector.size_code;
            if (data_decoded + length <= largest_track_data) {
                data_decoded += length;
                field.resize(length + crc_bytes);
                if (bytes_at(cells, data.fields, field) && field_crc(coding, data.byte, field) == 0) {
                    sector.data_good = true;
                    sector.deleted = data.kind == MarkKind::deleted;
                    sector.data.assign(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
                }
            }
        }
        found.push_back(std::move(sector));
    }
    return found;
}

TrackReading read_track(const TrackSignal& signal, std::optional<CellCoding> preferred)
{
    std::optional<CellCoding> first = signal.coding ? signal.coding : preferred;
    TrackReading reading;
    if (!signal.cells.empty()) {
        const CellCoding coding = first.value_or(CellCoding::mfm);
        reading = {coding, find_sectors(signal.cells, coding, signal.revolution_starts)};
        if (reading.sectors.empty() && !signal.coding) {
            const CellCoding second = *other(coding);
            reading = {second, find_sectors(signal.cells, second, signal.revolution_starts)};
        }
        return reading;
    }
    const auto estimate = estimate_cells(signal.flux, signal.tick_ns);
    if (!estimate) {
        return reading;
    }
    if (!first) {
        first = estimate->coding;
    }
    // The shortest common interval is two MFM cells or one FM cell.
    const double shortest = estimate->coding == CellCoding::mfm ? estimate->cell_ns * 2 : estimate->cell_ns;
    // The cells of a track are kept for the next track read in this thread.
    thread_local std::vector<std::uint8_t> cells;
    thread_local std::vector<std::size_t> starts;
    for (const CellCoding coding : {*first, *other(first)}) {
        if (signal.coding && coding != *signal.coding) {
            break;
        }
        flux_to_cells(signal.flux, signal.tick_ns, coding == CellCoding::mfm ? shortest / 2 : shortest,
                      signal.revolution_starts, cells, starts);
        reading = {coding, find_sectors(cells, coding, starts)};
        if (!reading.sectors.empty()) {
            break;
        }
    }
    if (cells.capacity() > kept_cells) {
        cells = {};
    }
    return reading;
}

}  // namespace host
