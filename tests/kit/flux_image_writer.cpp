/*
 * Turns a plain sector image into low-level disk files: HFE with bit cells, SCP and KryoFlux with
 * flux times. track_cells lays out one revolution as one byte per cell, physical_cells chooses
 * between that and noise for a physical track, and flux_of turns the cells into tick counts for
 * the two flux formats, while HFE packs them directly. Sector faults enter in track_cells, drift
 * and jitter in flux_of, so an HFE file carries the faults of revolution 0 and no timing changes.
 * The random parts are seeded from the shape, so equal shapes give equal output.
 */
#include "tests/kit/flux_image_writer.hpp"

#include "tests/kit/fat_image_builder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>

namespace test_kit {
namespace {

constexpr std::size_t sector_bytes = 512;
constexpr std::uint16_t mfm_a1 = 0x4489;  // A1 with its missing clock
constexpr std::uint16_t mfm_c2 = 0x5224;  // C2 with its missing clock (index sync)
constexpr double rotation_ms = 200.0;     // 300 rpm
constexpr double scp_tick_ns = 25.0;
constexpr double kryoflux_clock = 18432000.0 * 73.0 / 14.0 / 2.0;

// The CRC of the address marks, kept apart from the drives' own so that
// the tests check one against the other.
std::uint16_t crc_of(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0xFFFF)
{
    for (const std::uint8_t byte : bytes) {
        // The byte enters at the high end and is shifted out most significant bit first, with
        // polynomial 0x1021, as floppy controllers do it.
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                      : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

// Collects cells as single bytes of 0 or 1, a clock cell before each data cell, so one data byte
// adds 16 entries. The last data bit is carried from byte to byte because the next MFM clock
// depends on it.
class CellWriter {
public:
    explicit CellWriter(bool fm) : fm_(fm) {}

    void byte(std::uint8_t data, std::uint8_t fm_clock = 0xFF)
    {
        for (int bit = 7; bit >= 0; --bit) {
            const auto d = static_cast<std::uint8_t>((data >> bit) & 1);
            if (fm_) {
                // FM writes the clock bits as given. Address marks pass a pattern with gaps: 0xFE
                // with clock 0xC7 gives the cells 0xF57E, which ordinary data with clock 0xFF
                // cannot produce.
                cells.push_back(static_cast<std::uint8_t>((fm_clock >> bit) & 1));
            } else {
                // MFM sets a clock only between two zero bits. After a zero bit, 0x4E becomes the
                // cells 0x9254.
                cells.push_back(last_ == 0 && d == 0 ? 1 : 0);
            }
            cells.push_back(d);
            last_ = d;
        }
    }
    void bytes(std::span<const std::uint8_t> data)
    {
        for (const std::uint8_t b : data) {
            byte(b);
        }
    }
    void repeat(std::uint8_t data, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            byte(data);
        }
    }
    void raw(std::uint16_t pattern)
    {
        for (int bit = 15; bit >= 0; --bit) {
            cells.push_back(static_cast<std::uint8_t>((pattern >> bit) & 1));
        }
        // A raw pattern holds its own clocks, but its last cell is a data bit, and the following
        // byte's first clock must be worked out from it.
        last_ = pattern & 1U;
    }

    std::vector<std::uint8_t> cells;

private:
    bool fm_;
    std::uint8_t last_ = 0;
};

// The first fault of this kind on the sector, or null. The pointer leads into shape.faults and is
// good only while that list stays unchanged.
const SectorFault* fault_at(const FluxDiskShape& shape, unsigned cylinder, unsigned head, unsigned sector,
                            SectorFaultKind kind)
{
    const auto found = std::find_if(shape.faults.begin(), shape.faults.end(), [&](const SectorFault& f) {
        return f.cylinder == cylinder && f.head == head && f.sector == sector && f.kind == kind;
    });
    return found == shape.faults.end() ? nullptr : &*found;
}

// A mark and its field, with the CRC over both (and the syncs in MFM);
// `spoil` writes a CRC that does not match.
void field(CellWriter& w, bool fm, std::uint8_t mark, std::span<const std::uint8_t> data, bool spoil)
{
    std::vector<std::uint8_t> covered;
    if (fm) {
        w.repeat(0x00, 6);
        w.byte(mark, 0xC7);
    } else {
        w.repeat(0x00, 12);
        for (int i = 0; i < 3; ++i) {
            // The sync goes in as a raw pattern, since byte(0xA1) would write the clock that has
            // to be missing. The CRC still covers it as the plain byte 0xA1.
            w.raw(mfm_a1);
            covered.push_back(0xA1);
        }
        w.byte(mark);
    }
    covered.push_back(mark);
    covered.insert(covered.end(), data.begin(), data.end());
    std::uint16_t crc = crc_of(covered);
    if (spoil) {
        // The XOR with a nonzero constant always changes the CRC, so the field is certain to fail
        // its check while the data stay as given.
        crc ^= 0x5A5A;
    }
    w.bytes(data);
    // The CRC goes high byte first, so that a reader running it on over these two bytes ends at
    // zero.
    w.byte(static_cast<std::uint8_t>(crc >> 8));
    w.byte(static_cast<std::uint8_t>(crc));
}

std::size_t cells_per_revolution(const FluxDiskShape& shape)
{
    // Two cells for each data bit over 200 ms: 250 kbit/s gives 100000 cells, each 2000 ns long by
    // cell_ns.
    return static_cast<std::size_t>(shape.data_rate_kbps * 2.0 * rotation_ms);
}

double cell_ns(const FluxDiskShape& shape)
{
    return 1e6 / (shape.data_rate_kbps * 2.0);
}

unsigned physical_tracks(const FluxDiskShape& shape)
{
    return shape.double_stepped ? shape.cylinders * 2 : shape.cylinders;
}

// The cells of one revolution of a physical track: a formatted track, or
// on the odd tracks of a double-stepped disk noise.
std::vector<std::uint8_t> physical_cells(const FluxDiskShape& shape, unsigned track, unsigned head, unsigned revolution)
{
    if (!shape.double_stepped) {
        return track_cells(shape, track, head, revolution);
    }
    // Only even physical tracks carry data on a double-stepped disk: physical track 6 holds
    // cylinder 3, and track 7 gets noise.
    if (track % 2 == 0) {
        return track_cells(shape, track / 2, head, revolution);
    }
    // The revolution is part of the seed, so the noise differs from one revolution to the next, as
    // an unformatted track reads, yet is the same at each run.
    std::mt19937 random(shape.seed * 7919U + track * 31U + head * 7U + revolution);
    std::uniform_int_distribution<int> run(1, 6);
    std::vector<std::uint8_t> cells;
    const std::size_t length = cells_per_revolution(shape);
    while (cells.size() < length) {
        cells.insert(cells.end(), static_cast<std::size_t>(run(random)), 0);
        cells.push_back(1);
    }
    // The last run may pass the end; the cut keeps the length equal to that of a formatted track.
    cells.resize(length);
    return cells;
}

// The times of the transitions of the track's revolutions, one after
// another, in ticks of `tick_ns`; `starts` gets the first transition of each
// revolution.
std::vector<std::uint32_t> flux_of(const FluxDiskShape& shape, unsigned track, unsigned head, double tick_ns,
                                   std::vector<std::size_t>& starts, std::vector<std::uint64_t>& revolution_ticks)
{
    // One generator runs through all the revolutions, so the same cells get different jitter each
    // time round.
    std::mt19937 random(shape.seed * 104729U + track * 131U + head);
    std::uniform_real_distribution<double> jitter(-shape.jitter_ns, shape.jitter_ns);
    const double phase = track * 0.7 + head;
    const double width = cell_ns(shape);
    std::vector<std::uint32_t> flux;
    double now = 0;
    std::int64_t last_tick = 0;
    for (unsigned r = 0; r < shape.revolutions; ++r) {
        const std::vector<std::uint8_t> cells = physical_cells(shape, track, head, r);
        starts.push_back(flux.size());
        const double length = static_cast<double>(cells.size());
        double step = width;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The speed drifts over the revolution, a new figure every 256 cells.
            if (i % 256 == 0) {
                step = width *
                       (1.0 + shape.drift * std::sin(2 * std::numbers::pi * static_cast<double>(i) / length + phase));
            }
            now += step;
            if (cells[i] == 0) {
                continue;
            }
            // Jitter moves this transition only and is not added to the running time, so it never
            // accumulates. Rounding the absolute time and then taking differences keeps rounding
            // errors from adding up too.
            const auto tick = static_cast<std::int64_t>(std::llround((now + jitter(random)) / tick_ns));
            // Jitter can push a transition onto or before the last one. It is then dropped, as an
            // interval of zero or less cannot be stored, and its time falls to the next interval.
            if (tick > last_tick) {
                flux.push_back(static_cast<std::uint32_t>(tick - last_tick));
                last_tick = tick;
            }
        }
        // Counted from the start of the first revolution, not from this one; scp_image subtracts
        // the previous figure to get each length.
        revolution_ticks.push_back(static_cast<std::uint64_t>(std::llround(now / tick_ns)));
    }
    return flux;
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, value);
}

// The cells as HFE bytes, the first cell in the least significant bit.
std::vector<std::uint8_t> packed(std::span<const std::uint8_t> cells, std::size_t from = 0)
{
    std::vector<std::uint8_t> bytes((cells.size() - from + 7) / 8);
    for (std::size_t i = from; i < cells.size(); ++i) {
        // With from = 4, cell 4 lands in bit 0 of the first byte and cell 12 in bit 0 of the
        // second.
        bytes[(i - from) / 8] |= static_cast<std::uint8_t>(cells[i] << ((i - from) % 8));
    }
    return bytes;
}

// A version 3 track side: the index mark, a no-op and a bit-rate opcode
// ahead, the first four cells given by a skip of four bits.
std::vector<std::uint8_t> version3_side(std::span<const std::uint8_t> cells, unsigned data_rate_kbps)
{
    std::vector<std::uint8_t> side{0xF1, 0xF0, 0xF2, static_cast<std::uint8_t>(72000 / (data_rate_kbps * 2))};
    std::uint8_t first = 0;
    for (std::size_t i = 0; i < 4 && i < cells.size(); ++i) {
        // The reader skips bits 0 to 3, so cells 0 to 3 sit in bits 4 to 7 and the rest is packed
        // from cell 4 on. No cell is lost or doubled.
        first |= static_cast<std::uint8_t>(cells[i] << (4 + i));
    }
    side.insert(side.end(), {0xF3, 0x04, first});
    const auto rest = packed(cells, 4);
    side.insert(side.end(), rest.begin(), rest.end());
    return side;
}

}  // namespace

// Lays out the track from the index on: preamble, sectors in ascending order, filler up to the
// full revolution. Gap 3 is sized beforehand from what the sectors leave over, so the layout
// adapts to the data rate and sector count.
std::vector<std::uint8_t> track_cells(const FluxDiskShape& shape, unsigned cylinder, unsigned head, unsigned revolution)
{
    const bool fm = shape.fm;
    CellWriter w(fm);
    const std::size_t capacity = cells_per_revolution(shape) / 16;
    std::size_t slots = shape.sectors_per_track;
    for (unsigned s = 1; s <= shape.sectors_per_track; ++s) {
        // A duplicated sector takes a second place on the track, so it must be counted before the
        // gaps are shared out.
        slots += fault_at(shape, cylinder, head, s, SectorFaultKind::duplicate_id) != nullptr ? 1U : 0U;
    }
    const std::size_t preamble = fm ? 40 + 6 + 1 + 26 : 80 + 12 + 4 + 50;
    const std::size_t slot =
        fm ? 6 + 1 + 4 + 2 + 11 + 6 + 1 + sector_bytes + 2 : 12 + 4 + 4 + 2 + 22 + 12 + 4 + sector_bytes + 2;
    // At 250 kbit/s a track has 6250 bytes. Nine MFM sectors of 574 and the preamble of 146 leave
    // 938, or 104 for each slot, and gap 3 is held at 84. With ten sectors 36 are left for each,
    // so the gap is 34.
    const std::size_t room = capacity > preamble + slots * slot ? (capacity - preamble - slots * slot) / slots : 0;
    const std::size_t gap3 = std::clamp<std::size_t>(room > 2 ? room - 2 : 1, 1, fm ? 27 : 84);
    const std::uint8_t filler = fm ? 0xFF : 0x4E;
    if (fm) {
        w.repeat(0xFF, 40);
        w.repeat(0x00, 6);
        w.byte(0xFC, 0xD7);
        w.repeat(0xFF, 26);
    } else {
        w.repeat(0x4E, 80);
        w.repeat(0x00, 12);
        for (int i = 0; i < 3; ++i) {
            w.raw(mfm_c2);
        }
        w.byte(0xFC);
        w.repeat(0x4E, 50);
    }
    for (unsigned s = 1; s <= shape.sectors_per_track; ++s) {
        // Sectors run by cylinder, then head, then number from 1. With two heads and nine sectors,
        // cylinder 1, head 0, sector 1 starts at 18 * 512 = 9216.
        const std::size_t at =
            ((std::size_t{cylinder} * shape.heads + head) * shape.sectors_per_track + (s - 1)) * sector_bytes;
        // A sector that the image does not wholly cover keeps the format filler 0xF6.
        std::vector<std::uint8_t> data(sector_bytes, 0xF6);
        if (at + sector_bytes <= shape.image.size()) {
            std::copy_n(shape.image.begin() + static_cast<std::ptrdiff_t>(at), sector_bytes, data.begin());
        }
        // The ID ends in size code 2, which means 128 << 2 = 512 bytes.
        const std::array<std::uint8_t, 4> id{static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(head),
                                             static_cast<std::uint8_t>(s), 2};
        const auto sector = [&](std::span<const std::uint8_t> bytes, bool spoil) {
            field(w, fm, 0xFE, id, false);
            w.repeat(filler, fm ? 11 : 22);
            field(w, fm, 0xFB, bytes, spoil);
            w.repeat(filler, gap3);
        };
        if (fault_at(shape, cylinder, head, s, SectorFaultKind::duplicate_id) != nullptr) {
            // The extra sector comes first, with the same ID but altered data and a bad data CRC.
            // A reader must go on to the second one to get the right bytes.
            std::vector<std::uint8_t> other = data;
            for (auto& b : other) {
                b ^= 0xAA;
            }
            sector(other, true);
        }
        const bool spoilt = fault_at(shape, cylinder, head, s, SectorFaultKind::spoilt_always) != nullptr ||
                            (revolution == 0 && fault_at(shape, cylinder, head, s, SectorFaultKind::spoilt_once));
        // The byte changes before the CRC is computed, so odd revolutions read without error but
        // disagree with the even ones. This needs at least two revolutions to show.
        if (revolution % 2 == 1 && fault_at(shape, cylinder, head, s, SectorFaultKind::weak) != nullptr) {
            data[17] ^= 0xFF;
        }
        sector(data, spoilt);
    }
    while (w.cells.size() < capacity * 16) {
        w.byte(filler);
    }
    // Cuts off whatever ran past the index when the sectors do not fit, so that each revolution
    // has the same number of cells.
    w.cells.resize(capacity * 16);
    return w.cells;
}

std::vector<std::uint8_t> hfe_image(const FluxDiskShape& shape, bool version3)
{
    const unsigned tracks = physical_tracks(shape);
    std::vector<std::uint8_t> file(1024, 0xFF);
    std::copy_n(version3 ? "HXCHFEV3" : "HXCPICFE", 8, file.begin());
    file[8] = 0;
    file[9] = static_cast<std::uint8_t>(tracks);
    file[10] = static_cast<std::uint8_t>(shape.heads);
    file[11] = shape.fm ? 2 : 0;
    put16(file, 12, shape.data_rate_kbps);
    put16(file, 14, 300);
    file[16] = 7;
    file[17] = 1;
    put16(file, 18, 1);  // the track list in block 1
    // Each entry in the list takes four bytes, and the track data begin at block 2, right after
    // this one.
    file[21] = shape.double_stepped ? 0x00 : 0xFF;
    for (unsigned t = 0; t < tracks; ++t) {
        std::array<std::vector<std::uint8_t>, 2> sides;
        for (unsigned h = 0; h < shape.heads; ++h) {
            // The format holds a single revolution. A sector spoilt once is therefore spoilt for
            // good here, and a weak one shows its unchanged data.
            const auto cells = physical_cells(shape, t, h, 0);
            sides[h] = version3 ? version3_side(cells, shape.data_rate_kbps) : packed(cells);
        }
        const std::size_t side_bytes = std::max(sides[0].size(), sides[1].size());
        const std::size_t blocks = (side_bytes + 255) / 256;
        const std::size_t start = file.size();
        file.resize(start + blocks * 512, 0);
        for (unsigned h = 0; h < shape.heads; ++h) {
            for (std::size_t i = 0; i < sides[h].size(); ++i) {
                // Each 512-byte block holds 256 bytes of side 0, then 256 of side 1. Byte 300 of
                // side 1 goes to 512 + 256 + 44 = 812 from the start of the track.
                file[start + (i / 256) * 512 + h * 256 + i % 256] = sides[h][i];
            }
        }
        put16(file, 512 + t * 4, static_cast<std::uint32_t>(start / 512));
        // The length counts both sides without the padding: 12500 bytes a side give 25000, though
        // 49 blocks take 25088.
        put16(file, 512 + t * 4 + 2, static_cast<std::uint32_t>(side_bytes * 2));
    }
    return file;
}

std::vector<std::uint8_t> scp_image(const FluxDiskShape& shape)
{
    const unsigned tracks = physical_tracks(shape);
    const bool both = shape.heads == 2;
    std::vector<std::uint8_t> file(16 + 168 * 4, 0);
    std::copy_n("SCP", 3, file.begin());
    file[3] = 0x19;
    file[4] = 0x80;  // "other" disk type
    file[5] = static_cast<std::uint8_t>(shape.revolutions);
    file[6] = 0;
    const bool by_sides = both || shape.scp_side_numbers;
    // The last track number in use. For 40 tracks it is 79 with two sides, 78 with one side
    // numbered by sides, and 39 with one side numbered straight through.
    file[7] = static_cast<std::uint8_t>(by_sides ? tracks * 2 - (both ? 1 : 2) : tracks - 1);
    file[8] = 0x01 | (shape.double_stepped ? 0x00 : 0x02);  // taken at the index; 96 tpi
    file[9] = 0;
    file[10] = both ? 0 : 1;
    // Resolution 0 means ticks of 25 ns and has to agree with scp_tick_ns.
    file[11] = 0;
    for (unsigned t = 0; t < tracks; ++t) {
        for (unsigned h = 0; h < shape.heads; ++h) {
            std::vector<std::size_t> starts;
            std::vector<std::uint64_t> ticks;
            const auto flux = flux_of(shape, t, h, scp_tick_ns, starts, ticks);
            const std::size_t number = by_sides ? t * 2 + h : t;
            const std::size_t header_at = file.size();
            put32(file, 16 + number * 4, static_cast<std::uint32_t>(header_at));
            file.insert(file.end(), {'T', 'R', 'K', static_cast<std::uint8_t>(number)});
            const std::size_t table_at = file.size();
            // Room for three 32-bit figures for each revolution: its duration, the number of its
            // flux words and where they start. They are filled in as the data are appended, by
            // index, since the vector may move while it grows.
            file.resize(table_at + shape.revolutions * 12, 0);
            std::uint64_t previous = 0;
            for (unsigned r = 0; r < shape.revolutions; ++r) {
                const std::size_t first = starts[r];
                const std::size_t last = r + 1 < shape.revolutions ? starts[r + 1] : flux.size();
                put32(file, table_at + r * 12, static_cast<std::uint32_t>(ticks[r] - previous));
                previous = ticks[r];
                const std::size_t data_at = file.size();
                std::size_t count = 0;
                for (std::size_t i = first; i < last; ++i) {
                    std::uint32_t value = flux[i];
                    while (value > 0xFFFF) {
                        // A zero word adds 65536 to the next one: 70000 is written as 0, then
                        // 4464. Both words go into the count.
                        file.insert(file.end(), {0, 0});
                        value -= 0x10000;
                        ++count;
                    }
                    file.insert(file.end(), {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
                    ++count;
                }
                put32(file, table_at + r * 12 + 4, static_cast<std::uint32_t>(count));
                // Data offsets are relative to the track header, whereas the table at byte 16
                // holds offsets from the start of the file.
                put32(file, table_at + r * 12 + 8, static_cast<std::uint32_t>(data_at - header_at));
            }
        }
    }
    std::uint32_t sum = 0;
    // The sum covers all that follows the 16-byte header, track table included, so it has to be
    // taken last.
    for (std::size_t i = 16; i < file.size(); ++i) {
        sum += file[i];
    }
    put32(file, 12, sum);
    return file;
}

std::vector<std::uint8_t> kryoflux_stream(const FluxDiskShape& shape, unsigned physical_track, unsigned head)
{
    std::vector<std::size_t> starts;
    std::vector<std::uint64_t> ticks;
    const double tick_ns = 1e9 / kryoflux_clock;
    const auto flux = flux_of(shape, physical_track, head, tick_ns, starts, ticks);
    std::vector<std::uint8_t> out;
    // Appends an out-of-band block: 0x0D, the type, a 16-bit length with the low byte first, then
    // the body. It leaves `position` alone, because stream positions count only the flux bytes and
    // no-ops.
    const auto block = [&](std::uint8_t type, const std::vector<std::uint8_t>& body) {
        out.insert(out.end(),
                   {0x0D, type, static_cast<std::uint8_t>(body.size()), static_cast<std::uint8_t>(body.size() >> 8)});
        out.insert(out.end(), body.begin(), body.end());
    };
    const std::string info = "host_date=2026.01.03, host_time=12:00:00, sck=24027428.5714285, ick=3003428.5714285625";
    block(0x04, std::vector<std::uint8_t>(info.begin(), info.end()));
    std::uint32_t position = 0;
    std::vector<std::uint8_t> stream_info(8, 0);
    block(0x01, stream_info);
    std::size_t next_revolution = 1;
    for (std::size_t i = 0; i < flux.size(); ++i) {
        // An index block goes in just before the first transition of a revolution, from the second
        // one on, and gives the stream position of that transition.
        if (next_revolution < starts.size() && starts[next_revolution] == i) {
            std::vector<std::uint8_t> index;
            append32(index, position);
            append32(index, 0);
            append32(index, static_cast<std::uint32_t>(next_revolution));
            block(0x02, index);
            ++next_revolution;
        }
        if (i % 1000 == 999) {
            // A no-op carries no time but takes a byte, so the position moves on. A reader that
            // miscounts it will misplace the later index marks.
            out.push_back(0x08);  // Nop1
            position += 1;
        }
        std::uint32_t value = flux[i];
        while (value > 0xFFFF) {
            // Each overflow byte adds 65536 to the interval that follows.
            out.push_back(0x0B);
            position += 1;
            value -= 0x10000;
        }
        // One byte serves only from 0x0E to 0xFF, as smaller values are opcodes. So 200 becomes
        // C8, 10 becomes 00 0A, 300 becomes 01 2C and 3000 becomes 0C 0B B8.
        if (value >= 0x0E && value <= 0xFF) {
            out.push_back(static_cast<std::uint8_t>(value));
            position += 1;
        } else if (value <= 0x7FF) {
            out.insert(out.end(), {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
            position += 2;
        } else {
            out.insert(out.end(), {0x0C, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
            position += 3;
        }
    }
    std::vector<std::uint8_t> end;
    // The end block repeats the final position, against which a reader can check its own count.
    append32(end, position);
    append32(end, 0);
    block(0x03, end);
    out.insert(out.end(), {0x0D, 0x0D, 0x0D, 0x0D});
    return out;
}

std::filesystem::path write_kryoflux_streams(const FluxDiskShape& shape, const std::filesystem::path& folder,
                                             const std::string& name)
{
    std::filesystem::path first;
    for (unsigned t = 0; t < physical_tracks(shape); ++t) {
        for (unsigned h = 0; h < shape.heads; ++h) {
            // The track number is padded to two digits, so track 3, head 1 of "disk" is
            // disk03.1.raw. The numbers are physical tracks, noise tracks included.
            std::string file = name + (t < 10 ? "0" : "") + std::to_string(t) + "." + std::to_string(h) + ".raw";
            write_file((folder / file).string(), kryoflux_stream(shape, t, h));
            if (first.empty()) {
                first = folder / file;
            }
        }
    }
    // The file of track 0, head 0, or an empty path when the shape has no tracks or heads.
    return first;
}

}  // namespace test_kit
