/*
 * Turns an ArchiveReading into a flat message and back, and serves such a disk as a sector source.
 * encode_reading and decode_reading walk the same fields in the same order, mark first and sectors
 * last, so a change to one needs the same change in the other. Numbers are little-endian, and
 * texts and blocks carry a 4-byte length in front. The source answers reads from the stored
 * sectors and consults the flaws before it copies.
 */
#include "host/drives/archived_disk.hpp"

#include <algorithm>

#include "machine/little_endian.hpp"

namespace host {
namespace {

constexpr std::uint32_t message_mark = 0x5241'5354;  // "TSAR"
constexpr std::uint32_t smallest_sector = 128;
constexpr std::uint32_t largest_sector = 8192;
constexpr std::uint64_t largest_message = std::uint64_t{64} << 20;
// The highest fault code the reader accepts; a DeviceFault with a greater value would make
// decode_reading refuse the whole message.
constexpr auto last_fault = static_cast<std::uint32_t>(machine::DeviceFault::general_failure);

class MessageWriter {
public:
    void number(std::uint32_t value)
    {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + 4);
        machine::little_endian::write(bytes_, at, 4, value);
    }
    void wide_number(std::uint64_t value)
    {
        // Low half first, as MessageReader::wide_number expects: 2^32 + 5 goes out as 5, then 1.
        number(static_cast<std::uint32_t>(value));
        number(static_cast<std::uint32_t>(value >> 32));
    }
    void block(std::span<const std::uint8_t> data)
    {
        number(static_cast<std::uint32_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void text(const std::string& value)
    {
        number(static_cast<std::uint32_t>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
    }
    [[nodiscard]] std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Takes fields from the front of the message, with at_ as the place of the next one. After a false
// the message has to be given up: a length or low half already taken is not put back.
class MessageReader {
public:
    explicit MessageReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool number(std::uint32_t& value)
    {
        const auto read = machine::little_endian::read(bytes_, at_, 4);
        if (!read) {
            return false;
        }
        value = *read;
        at_ += 4;
        return true;
    }
    bool wide_number(std::uint64_t& value)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!number(low) || !number(high)) {
            return false;
        }
        value = low | (std::uint64_t{high} << 32);
        return true;
    }
    bool fault(machine::DeviceFault& value)
    {
        std::uint32_t code = 0;
        if (!number(code) || code > last_fault) {
            return false;
        }
        value = static_cast<machine::DeviceFault>(code);
        return true;
    }
    bool block(std::vector<std::uint8_t>& data)
    {
        const auto piece = next_piece();
        if (!piece) {
            return false;
        }
        data.assign(piece->begin(), piece->end());
        return true;
    }
    bool text(std::string& value)
    {
        const auto piece = next_piece();
        if (!piece) {
            return false;
        }
        value.assign(piece->begin(), piece->end());
        return true;
    }
    [[nodiscard]] bool at_end() const { return at_ == bytes_.size(); }

private:
    std::optional<std::span<const std::uint8_t>> next_piece()
    {
        std::uint32_t length = 0;
        // The claimed length is tested against the message before the span is cut and before block
        // or text copies it, so a false length cannot ask for memory the message does not fill.
        if (!number(length) || !machine::little_endian::holds(bytes_, at_, length)) {
            return std::nullopt;
        }
        const auto piece = bytes_.subspan(at_, length);
        at_ += length;
        return piece;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool read_flaws(MessageReader& reader, std::vector<SectorFlaw>& flaws)
{
    std::uint32_t count = 0;
    if (!reader.number(count)) {
        return false;
    }
    // Nothing is reserved from the count. A flaw takes at least 16 bytes (8 for the sector, 4 for
    // the fault, 4 for the text's length), so a count that is too high runs out of message and
    // fails.
    for (std::uint32_t i = 0; i < count; ++i) {
        SectorFlaw flaw;
        if (!reader.wide_number(flaw.sector) || !reader.fault(flaw.fault) || !reader.text(flaw.detail)) {
            return false;
        }
        flaws.push_back(std::move(flaw));
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_reading(const ArchiveReading& reading)
{
    MessageWriter writer;
    writer.number(message_mark);
    writer.number(static_cast<std::uint32_t>(reading.fault));
    writer.text(reading.detail);
    writer.wide_number(reading.disk.size);
    writer.number(reading.disk.sector_size);
    writer.number(static_cast<std::uint32_t>(reading.disk.flaws.size()));
    for (const SectorFlaw& flaw : reading.disk.flaws) {
        writer.wide_number(flaw.sector);
        writer.number(static_cast<std::uint32_t>(flaw.fault));
        writer.text(flaw.detail);
    }
    writer.block(reading.disk.sectors);
    return writer.take();
}

std::optional<ArchiveReading> decode_reading(std::span<const std::uint8_t> message)
{
    if (message.size() > largest_message) {
        return std::nullopt;
    }
    MessageReader reader(message);
    ArchiveReading reading;
    std::uint32_t mark = 0;
    // The operands stand in the order of the message, and the first failure stops the rest. Bytes
    // left over at the end refuse the message just as missing ones do.
    if (!reader.number(mark) || mark != message_mark || !reader.fault(reading.fault) || !reader.text(reading.detail) ||
        !reader.wide_number(reading.disk.size) || !reader.number(reading.disk.sector_size) ||
        !read_flaws(reader, reading.disk.flaws) || !reader.block(reading.disk.sectors) || !reader.at_end()) {
        return std::nullopt;
    }
    const std::uint32_t sector = reading.disk.sector_size;
    // The range test comes first, so the remainder is never taken by zero, and
    // ArchivedSectorSource::read can divide by the size later. A failed reading passes too: its
    // disk keeps the default 512-byte sector and no sectors, and 0 % 512 is 0.
    if (sector < smallest_sector || sector > largest_sector || reading.disk.sectors.size() % sector != 0) {
        return std::nullopt;
    }
    return reading;
}

machine::DeviceFault ArchivedSectorSource::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    detail_.clear();
    // The offset is compared before the subtraction, which would wrap round for an offset past the
    // stored sectors.
    if (!within(offset, into.size()) || offset > disk_.sectors.size() || into.size() > disk_.sectors.size() - offset) {
        return machine::DeviceFault::general_failure;
    }
    // An empty read touches no sector, and at offset 0 the end computed below would wrap to a huge
    // number.
    if (!into.empty()) {
        const std::uint64_t first = offset / disk_.sector_size;
        // With 512-byte sectors, 100 bytes at offset 1,000 run from sector 1 (1,000 / 512) to
        // sector 2 (1,099 / 512), so a flaw in either fails the read.
        const std::uint64_t last = (offset + into.size() - 1) / disk_.sector_size;
        if (const SectorFlaw* flaw = flaw_between(first, last)) {
            detail_ = flaw->detail;
            return flaw->fault;
        }
    }
    std::copy_n(disk_.sectors.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return machine::DeviceFault::none;
}

// Gives the first match in list order, which is the lowest sector when the flaws were noted in
// ascending order. The pointer leads into disk_.flaws.
const SectorFlaw* ArchivedSectorSource::flaw_between(std::uint64_t first, std::uint64_t last) const
{
    const auto flaw = std::find_if(disk_.flaws.begin(), disk_.flaws.end(),
                                   [&](const SectorFlaw& f) { return f.sector >= first && f.sector <= last; });
    return flaw == disk_.flaws.end() ? nullptr : &*flaw;
}

}  // namespace host
