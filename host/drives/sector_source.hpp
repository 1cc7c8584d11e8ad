// The bytes of a disk image or block device, read at given offsets. A read
// never reaches past `size()`: one that would is refused whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/drives/medium_condition.hpp"
#include "machine/device_fault.hpp"

namespace host {

class SectorSource {
public:
    SectorSource() = default;
    SectorSource(const SectorSource&) = delete;
    SectorSource& operator=(const SectorSource&) = delete;
    virtual ~SectorSource() = default;

    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // Fills `into` from `offset`; general_failure for a range beyond size()
    // or a read that comes back short.
    [[nodiscard]] virtual machine::DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    // What the host or the medium said of the last failed read ("/dev/sdb:
    // Input/output error", "track 0, side 1, sector 3: CRC error"); empty
    // when it said nothing.
    [[nodiscard]] virtual std::string fault_detail() const { return {}; }
    // What a reading of the medium found doubtful (flux images), or null.
    [[nodiscard]] virtual const MediumCondition* medium_condition() const { return nullptr; }

protected:
    [[nodiscard]] bool within(std::uint64_t offset, std::size_t length) const
    {
        return offset <= size() && length <= size() - offset;
    }
};

// An image held in memory (the fuzz target reads images this way).
class MemorySectorSource final : public SectorSource {
public:
    explicit MemorySectorSource(std::vector<std::uint8_t> image) : image_(std::move(image)) {}

    [[nodiscard]] std::uint64_t size() const override { return image_.size(); }
    [[nodiscard]] machine::DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) override;

private:
    std::vector<std::uint8_t> image_;
};

}  // namespace host
