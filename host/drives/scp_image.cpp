// SCP images (SuperCard Pro, and what Greaseweazle writes): a 16-byte header
// (revolutions, first and last track, flags, cell width, heads, resolution,
// checksum), a table of track offsets, and for each track a header "TRK"
// with the index time, flux count and data offset of every revolution; the
// flux times are 16-bit big-endian numbers in ticks of 25 ns times
// (resolution + 1), 0 standing for 65536 added to the next.
#include <algorithm>
#include <array>
#include <cstdio>

#include "host/drives/flux_image.hpp"
#include "machine/little_endian.hpp"

namespace host {
namespace {

constexpr std::size_t header_size = 16;
constexpr std::size_t table_entries = 168;
constexpr std::size_t checksum_from = 0x10;
// The header's count is a byte; revolutions past this many are not read.
constexpr std::size_t largest_revolutions = 32;
constexpr std::size_t track_header_size = 4;
constexpr std::size_t revolution_entry = 12;
constexpr double base_tick_ns = 25.0;
// The checksum is taken over pieces of 1 MiB, so the file need not fit in memory.
constexpr std::size_t checksum_piece = std::size_t{1} << 20;
constexpr std::uint32_t overflow = 65536;

std::uint32_t big_endian16(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>((bytes[0] << 8) | bytes[1]);
}

// Keeps the track table in memory and leaves the flux in the file, which it owns; track() reads
// one track at a time. The constructor relies on open_scp() having checked the header.
class ScpImage final : public FluxContainer {
public:
    // A cell width of 0 means 16 bits, like 16 itself, and takes two bytes per flux time; the
    // other width takes one. A resolution byte of 1 gives ticks of 50 ns.
    ScpImage(std::unique_ptr<SectorSource> file, std::span<const std::uint8_t, header_size> header,
             std::vector<std::uint8_t> table, std::string remark)
        : file_(std::move(file)),
          revolutions_(std::min<std::size_t>(header[5], largest_revolutions)),
          last_track_(header[7]),
          cell_bytes_(header[9] == 0 || header[9] == 16 ? 2 : 1),
          heads_(header[10]),
          tick_ns_(base_tick_ns * (header[11] + 1)),
          table_(std::move(table)),
          remark_(std::move(remark))
    {
        // A one-sided image whose tracks all stand at even (side 0) or odd
        // (side 1) places numbers them 2c+h.
        bool even = false;
        bool odd = false;
        for (std::size_t entry = 0; entry * 4 + 4 <= table_.size(); ++entry) {
            if (machine::little_endian::read(table_, entry * 4, 4).value_or(0) != 0) {
                (entry % 2 == 0 ? even : odd) = true;
            }
        }
        // The places in use must match the recorded side. With heads 1, tracks at 0, 2 and 4 alone
        // are numbered 2c+h; tracks at 0, 1 and 2 set both flags and are numbered by cylinder. An
        // empty table sets neither.
        sides_apart_ = heads_ != 0 && even != odd && (heads_ == 1 ? even : odd);
    }

    [[nodiscard]] unsigned cylinders() const override
    {
        // A last track of 159 with both sides gives 159 / 2 + 1 = 80 cylinders; a one-sided image
        // numbered by cylinder reaches 80 with a last track of 79.
        return heads_ == 0 || sides_apart_ ? last_track_ / 2 + 1 : last_track_ + 1;
    }
    [[nodiscard]] unsigned heads() const override { return heads_ == 0 ? 2 : heads_; }
    [[nodiscard]] std::string remark() const override { return remark_; }

    [[nodiscard]] std::optional<TrackSignal> track(unsigned cylinder, unsigned head) override
    {
        // Both sides: track 2c+h. One side only (heads 1 or 2): some tools
        // number its tracks 2c+h all the same, others c.
        if (heads_ != 0 && head != 0) {
            return std::nullopt;
        }
        // Heads 2 stands for side 1 alone, which is asked for as head 0 but stands at the odd
        // places when the sides are kept apart.
        const std::size_t side = heads_ == 2 ? 1 : 0;
        const std::size_t number = heads_ == 0    ? std::size_t{cylinder} * 2 + head
                                   : sides_apart_ ? std::size_t{cylinder} * 2 + side
                                                  : cylinder;
        // A place with no value in the table counts as 0, the mark of a track that is not there.
        const std::uint32_t offset = machine::little_endian::read(table_, number * 4, 4).value_or(0);
        const std::size_t table_size = revolutions_ * revolution_entry;
        // The offset is held against the file size first, so that the subtraction cannot wrap. For
        // 5 revolutions, 4 + 5 x 12 = 64 bytes must fit.
        if (offset == 0 || offset > file_->size() || track_header_size + table_size > file_->size() - offset) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> track_header(track_header_size + table_size);
        if (file_->read(offset, track_header) != machine::DeviceFault::none || track_header[0] != 'T' ||
            track_header[1] != 'R' || track_header[2] != 'K') {
            return std::nullopt;
        }
        TrackSignal signal;
        signal.tick_ns = tick_ns_;
        std::vector<std::uint8_t> raw;
        for (std::size_t r = 0; r < revolutions_; ++r) {
            const std::size_t entry = track_header_size + r * revolution_entry;
            // Both reads stay inside the header, which was sized for every revolution. The index
            // time in the first four bytes of the entry is not used.
            const std::uint32_t count = *machine::little_endian::read(track_header, entry + 4, 4);
            const std::uint32_t data = *machine::little_endian::read(track_header, entry + 8, 4);
            // The data offset counts from the track's header; the sum is 64-bit, so two large
            // offsets cannot wrap into the file.
            const std::uint64_t at = std::uint64_t{offset} + data;
            // Never wraps: a flux time read adds at most one entry, and no more are read than
            // there is room for.
            const std::size_t room = largest_track_flux - signal.flux.size();
            const std::uint64_t wanted = std::min<std::uint64_t>(count, room) * cell_bytes_;
            if (at > file_->size() || wanted > file_->size() - at) {
                continue;  // a revolution pointing outside the file holds nothing
            }
            raw.resize(static_cast<std::size_t>(wanted));
            if (file_->read(at, raw) != machine::DeviceFault::none) {
                continue;
            }
            // Noted before the flux is added, as the index of the revolution's first entry. A
            // revolution skipped above gets no start, so there may be fewer starts than the
            // header's revolutions.
            signal.revolution_starts.push_back(signal.flux.size());
            append_flux(raw, signal.flux);
        }
        if (signal.flux.empty()) {
            return std::nullopt;
        }
        return signal;
    }

private:
    // Joins flux times too long for one cell: the 16-bit values 0 and 100 become the single entry
    // 65636. The carry starts afresh with each revolution.
    void append_flux(std::span<const std::uint8_t> raw, std::vector<std::uint32_t>& flux) const
    {
        std::uint32_t carried = 0;
        flux.reserve(flux.size() + raw.size() / cell_bytes_);
        for (std::size_t i = 0; i + cell_bytes_ <= raw.size(); i += cell_bytes_) {
            const std::uint32_t value = cell_bytes_ == 2 ? big_endian16(raw.data() + i) : raw[i];
            if (value == 0) {
                // An 8-bit cell overflows at 256 in the same way.
                carried += cell_bytes_ == 2 ? overflow : 256;
                continue;
            }
            flux.push_back(value + carried);
            carried = 0;
        }
    }

    std::unique_ptr<SectorSource> file_;
    std::size_t revolutions_;
    unsigned last_track_;
    std::size_t cell_bytes_;
    unsigned heads_;
    double tick_ns_;
    std::vector<std::uint8_t> table_;
    std::string remark_;
    // True when a one-sided image leaves the other side's places empty, numbering its tracks 2c+h.
    bool sides_apart_ = false;
};

// The sum of every byte from offset 10h to the end, as the header's
// checksum counts them.
std::optional<std::uint32_t> file_sum(SectorSource& file)
{
    // The sum wraps at 32 bits, the width of the header's field. A failed read gives no sum at
    // all, so that a partial one is never compared.
    std::vector<std::uint8_t> piece(checksum_piece);
    std::uint32_t sum = 0;
    for (std::uint64_t at = checksum_from; at < file.size();) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), file.size() - at));
        if (file.read(at, std::span(piece).first(length)) != machine::DeviceFault::none) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < length; ++i) {
            sum += piece[i];
        }
        at += length;
    }
    return sum;
}

std::string hex(std::uint32_t value)
{
    // Eight digits and the closing zero.
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", value);
    return text.data();
}

}  // namespace

// Checks the header, loads the table and compares the checksum before the image takes the file
// over. A failure returns no image and the reason in words.
OpenedFlux open_scp(std::unique_ptr<SectorSource> file, const std::filesystem::path& /*path*/)
{
    std::array<std::uint8_t, header_size> header{};
    if (file->size() < header_size || file->read(0, header) != machine::DeviceFault::none) {
        return {nullptr, "SCP: the header is cut short"};
    }
    // Bytes 6 and 7 are the first and last track; heads may be 0 for both sides, or 1 or 2 for
    // one.
    if (header[5] == 0 || header[7] < header[6] || header[10] > 2) {
        return {nullptr, "SCP: the header names no track"};
    }
    if (header[9] != 0 && header[9] != 16 && header[9] != 8) {
        return {nullptr, "SCP: flux times of " + std::to_string(header[9]) + " bits"};
    }
    // The size check above keeps the subtraction from wrapping. A file that ends inside the table
    // gives a shorter one, and the tracks past its end count as absent.
    const std::size_t table_size = std::min<std::uint64_t>(table_entries * 4, file->size() - header_size);
    std::vector<std::uint8_t> table(table_size);
    if (file->read(header_size, table) != machine::DeviceFault::none) {
        return {nullptr, "SCP: the track table cannot be read"};
    }
    const std::uint32_t stated =
        machine::little_endian::field32<12>(std::span<const std::uint8_t, header_size>(header));
    std::string remark;
    // A stated checksum of 0 is taken as none given. A mismatch is only remarked on, and the image
    // still opens. The sum needs the file, so it comes before the move below.
    if (const auto sum = file_sum(*file); sum && stated != 0 && *sum != stated) {
        remark = "SCP checksum " + hex(stated) + ", the file sums to " + hex(*sum);
    }
    return {std::make_unique<ScpImage>(std::move(file), header, std::move(table), std::move(remark)), {}};
}

}  // namespace host
