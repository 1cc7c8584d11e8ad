// An archived disk image (ImageDisk, TeleDisk, CopyQM, ...) as the process
// that read it with LibDsk hands it over: the sectors of the volume's system
// area (boot sector, FATs, root directory), which is all a label needs, and
// the sectors among them that the image holds as missing or unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/drives/medium_condition.hpp"
#include "host/drives/sector_source.hpp"

namespace host {

struct SectorFlaw {
    std::uint64_t sector = 0;  // DOS sector number
    machine::DeviceFault fault = machine::DeviceFault::general_failure;
    std::string detail;  // "track 0, side 1, sector 3: CRC error"
    friend bool operator==(const SectorFlaw&, const SectorFlaw&) = default;
};

struct ArchivedDisk {
    std::uint64_t size = 0;  // the volume's size, as a plain image of it would have
    std::uint32_t sector_size = 512;
    std::vector<std::uint8_t> sectors;  // sectors 0, 1, ... as read; a flawed one holds zeros
    std::vector<SectorFlaw> flaws;
    MediumCondition condition;  // of a flux image; not part of the message
    friend bool operator==(const ArchivedDisk&, const ArchivedDisk&) = default;
};

// The disk, or the fault that kept it from being read.
struct ArchiveReading {
    ArchivedDisk disk;
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;
    friend bool operator==(const ArchiveReading&, const ArchiveReading&) = default;
};

// The reading as bytes, to pass from one process to another, and back; a
// message that is cut short or does not hold together gives nothing.
[[nodiscard]] std::vector<std::uint8_t> encode_reading(const ArchiveReading& reading);
[[nodiscard]] std::optional<ArchiveReading> decode_reading(std::span<const std::uint8_t> message);

// The sectors of an archived disk. A read that touches a flawed sector fails
// with the flaw's fault and detail; one past the sectors that were read fails
// as well (the directory reader never asks for those).
class ArchivedSectorSource final : public SectorSource {
public:
    explicit ArchivedSectorSource(ArchivedDisk disk) : disk_(std::move(disk)) {}

    [[nodiscard]] std::uint64_t size() const override { return disk_.size; }
    [[nodiscard]] machine::DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }
    [[nodiscard]] const MediumCondition* medium_condition() const override { return &disk_.condition; }

private:
    [[nodiscard]] const SectorFlaw* flaw_between(std::uint64_t first, std::uint64_t last) const;

    ArchivedDisk disk_;
    std::string detail_;
};

}  // namespace host
