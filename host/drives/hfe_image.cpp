// HFE images (HxC floppy emulator), versions 1 and 3: a 512-byte header, a
// table of the tracks in 512-byte blocks, and each track's bit cells with
// the two sides interleaved in halves of 256 bytes, the first cell of a byte
// in its least significant bit. Version 3 puts opcodes among the cells.
#include <algorithm>
#include <array>
#include <cstring>

#include "host/drives/flux_image.hpp"
#include "machine/little_endian.hpp"

namespace host {
namespace {

constexpr std::size_t block = 512;
constexpr std::size_t half_block = 256;
constexpr std::size_t header_size = 512;
constexpr std::string_view version3 = "HXCHFEV3";
// A track side of an HFE image holds a few ten thousand bytes; this bound
// is many times that.
constexpr std::size_t largest_track_bytes = std::size_t{1} << 20;

// The opcodes of version 3, by the byte that stands for them in the file.
constexpr std::uint8_t opcode_mask = 0xF0;
constexpr std::uint8_t nop = 0xF0;
constexpr std::uint8_t set_index = 0xF1;
constexpr std::uint8_t set_bit_rate = 0xF2;
constexpr std::uint8_t skip_bits = 0xF3;
constexpr std::uint8_t random_byte = 0xF4;

std::optional<CellCoding> coding_of(std::uint8_t encoding)
{
    switch (encoding) {
    case 0:                          // ISO/IBM MFM
    case 1: return CellCoding::mfm;  // Amiga MFM
    case 2:                          // ISO/IBM FM
    case 3: return CellCoding::fm;   // emulator FM
    default: return std::nullopt;    // unknown: told from the cells
    }
}

class HfeImage final : public FluxContainer {
public:
    HfeImage(std::unique_ptr<SectorSource> file, std::span<const std::uint8_t, header_size> header,
             std::vector<std::uint8_t> track_list)
        : file_(std::move(file)),
          version3_(std::memcmp(header.data(), version3.data(), version3.size()) == 0),
          tracks_(header[9]),
          sides_(header[10]),
          coding_(coding_of(header[11])),
          track_list_(std::move(track_list))
    {
        // Track 0 may be coded otherwise than the rest (an alternative
        // encoding byte of 00 says so).
        if (header[22] == 0) {
            track0_coding_[0] = coding_of(header[23]);
        }
        if (header[24] == 0) {
            track0_coding_[1] = coding_of(header[25]);
        }
    }

    [[nodiscard]] unsigned cylinders() const override { return tracks_; }
    [[nodiscard]] unsigned heads() const override { return sides_; }

    [[nodiscard]] std::optional<TrackSignal> track(unsigned cylinder, unsigned head) override
    {
        if (cylinder >= tracks_ || head >= sides_) {
            return std::nullopt;
        }
        const std::uint32_t offset =
            machine::little_endian::read(track_list_, std::size_t{cylinder} * 4, 2).value_or(0);
        const std::uint32_t length =
            machine::little_endian::read(track_list_, std::size_t{cylinder} * 4 + 2, 2).value_or(0);
        const std::uint64_t start = std::uint64_t{offset} * block;
        if (offset == 0 || start >= file_->size()) {
            return std::nullopt;
        }
        const auto have =
            static_cast<std::size_t>(std::min<std::uint64_t>({length, file_->size() - start, largest_track_bytes * 2}));
        std::vector<std::uint8_t> both(have);
        if (file_->read(start, both) != machine::DeviceFault::none) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> side;
        side.reserve(have / 2 + half_block);
        for (std::size_t at = head * half_block; at < have; at += block) {
            const std::size_t piece = std::min(half_block, have - at);
            side.insert(side.end(), both.begin() + static_cast<std::ptrdiff_t>(at),
                        both.begin() + static_cast<std::ptrdiff_t>(at + piece));
        }
        TrackSignal signal;
        signal.coding = cylinder == 0 && track0_coding_[head] ? track0_coding_[head] : coding_;
        signal.cells = version3_ ? cells_of_version3(side) : cells_of(side);
        return signal;
    }

private:
    static void append_cells(std::vector<std::uint8_t>& cells, std::uint8_t byte, unsigned from = 0)
    {
        for (unsigned bit = from; bit < 8; ++bit) {
            cells.push_back(static_cast<std::uint8_t>((static_cast<unsigned>(byte) >> bit) & 1U));
        }
    }

    static std::vector<std::uint8_t> cells_of(std::span<const std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> cells;
        cells.reserve(bytes.size() * 8);
        for (const std::uint8_t byte : bytes) {
            append_cells(cells, byte);
        }
        return cells;
    }

    // The cells of a version 3 track: a bit-rate change and the index
    // mark say nothing of the cells, a skip leaves out the first bits of
    // the byte after its count, and a random byte stands for cells that
    // read differently every time (weak bits).
    std::vector<std::uint8_t> cells_of_version3(std::span<const std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> cells;
        cells.reserve(bytes.size() * 8);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t byte = bytes[i];
            if ((byte & opcode_mask) != opcode_mask) {
                append_cells(cells, byte);
                continue;
            }
            switch (byte) {
            case nop:
            case set_index: break;
            case set_bit_rate: ++i; break;
            case skip_bits:
                if (i + 2 < bytes.size()) {
                    append_cells(cells, bytes[i + 2], std::min<unsigned>(bytes[i + 1], 8));
                }
                i += 2;
                break;
            case random_byte:
                noise_ = noise_ * 1103515245U + 12345U;
                append_cells(cells, static_cast<std::uint8_t>(noise_ >> 16));
                break;
            default: append_cells(cells, byte); break;
            }
        }
        return cells;
    }

    std::unique_ptr<SectorSource> file_;
    bool version3_;
    unsigned tracks_;
    unsigned sides_;
    std::optional<CellCoding> coding_;
    std::array<std::optional<CellCoding>, 2> track0_coding_{};
    std::vector<std::uint8_t> track_list_;
    std::uint32_t noise_ = 1;
};

}  // namespace

OpenedFlux open_hfe(std::unique_ptr<SectorSource> file, const std::filesystem::path& /*path*/)
{
    std::array<std::uint8_t, header_size> header{};
    if (file->size() < header_size || file->read(0, header) != machine::DeviceFault::none) {
        return {nullptr, "HFE: the header is cut short"};
    }
    const unsigned tracks = header[9];
    const unsigned sides = header[10];
    if (tracks == 0 || sides == 0 || sides > 2) {
        return {nullptr, "HFE: " + std::to_string(tracks) + " tracks of " + std::to_string(sides) + " sides"};
    }
    const std::uint64_t list_at =
        std::uint64_t{machine::little_endian::field16<18>(std::span<const std::uint8_t, 512>(header))} * block;
    const std::size_t list_size = std::size_t{tracks} * 4;
    if (list_at < header_size || list_at > file->size() || list_size > file->size() - list_at) {
        return {nullptr, "HFE: the track list lies past the end of the file"};
    }
    std::vector<std::uint8_t> list(list_size);
    if (file->read(list_at, list) != machine::DeviceFault::none) {
        return {nullptr, "HFE: the track list cannot be read"};
    }
    return {std::make_unique<HfeImage>(std::move(file), header, std::move(list)), {}};
}

}  // namespace host
