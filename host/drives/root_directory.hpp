// The root directory of a FAT volume, slot by slot in its on-disk order,
// with the entries DOS lists: deleted slots (first byte E5h) and long-name
// slots are passed over, a first byte 00h ends the directory, and a first
// byte 05h stands for E5h. The volume label is an entry like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/drive.hpp"

namespace host {

using DirectorySlot = std::span<const std::uint8_t, directory_slot_size>;

enum class SlotKind { end_mark, passed_over, listed };

[[nodiscard]] SlotKind kind_of(DirectorySlot slot);
[[nodiscard]] machine::DirectoryEntry entry_of(DirectorySlot slot);
// The first cluster of the entry's data (its low 16 bits on FAT12/16).
[[nodiscard]] std::uint16_t first_cluster_of(DirectorySlot slot);

struct SlotEntry {
    machine::DirectoryEntry entry;
    std::size_t slot = 0;
    std::uint16_t first_cluster = 0;
};

class RootDirectory {
public:
    RootDirectory(SectorSource& disk, const FatGeometry& geometry);

    // The first listed entry in slot `first` or after it; nothing at the end
    // mark or past the last slot. Reads one sector at a time.
    [[nodiscard]] machine::DiskResult<std::optional<SlotEntry>> entry_from(std::size_t first);

private:
    [[nodiscard]] std::uint64_t offset_of(std::size_t slot) const;
    // Brings the sector that holds the slot into the buffer.
    machine::DeviceFault load_sector_of(std::size_t slot);
    [[nodiscard]] DirectorySlot loaded_slot(std::size_t slot) const;

    SectorSource& disk_;
    FatGeometry geometry_;
    std::vector<std::uint8_t> sector_;
    std::optional<std::uint64_t> sector_number_;
};

}  // namespace host
