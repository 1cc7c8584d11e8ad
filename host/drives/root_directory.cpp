/*
 * Finds the entries of a root directory by stepping through its slots. entry_from() loads the
 * sector of a slot, has kind_of() sort the slot and, when it is listed, copies its fields out. One
 * sector is buffered and its number remembered, so neighbouring slots cost a single read. To go
 * on, a caller passes the slot after the one it was given.
 */
#include "host/drives/root_directory.hpp"

#include <algorithm>

#include "machine/dos_attributes.hpp"
#include "machine/little_endian.hpp"

namespace host {
namespace {

constexpr std::uint8_t end_mark = 0x00;
constexpr std::uint8_t deleted_mark = 0xE5;
constexpr std::uint8_t kanji_e5_mark = 0x05;  // a name that really begins with E5h
constexpr std::uint8_t low_six_bits = 0x3F;

constexpr std::size_t attribute_offset = 11;

}  // namespace

SlotKind kind_of(DirectorySlot slot)
{
    if (slot[0] == end_mark) {
        return SlotKind::end_mark;
    }
    // The top two attribute bits are left out of the comparison, so 4Fh still marks a long name,
    // while a volume label's 08h does not.
    if (slot[0] == deleted_mark || (slot[attribute_offset] & low_six_bits) == machine::attribute::long_name) {
        return SlotKind::passed_over;
    }
    return SlotKind::listed;
}

machine::DirectoryEntry entry_of(DirectorySlot slot)
{
    machine::DirectoryEntry entry;
    std::copy_n(slot.begin(), entry.name.size(), entry.name.begin());
    if (entry.name[0] == kanji_e5_mark) {
        entry.name[0] = deleted_mark;
    }
    entry.attributes = slot[attribute_offset];
    entry.time = machine::little_endian::field16<22>(slot);
    entry.date = machine::little_endian::field16<24>(slot);
    entry.size = machine::little_endian::field32<28>(slot);
    return entry;
}

std::uint16_t first_cluster_of(DirectorySlot slot)
{
    return machine::little_endian::field16<26>(slot);
}

// The disk is held by reference and must outlive this object. No sector number is set yet, so the
// first lookup reads.
RootDirectory::RootDirectory(SectorSource& disk, const FatGeometry& geometry)
    : disk_(disk), geometry_(geometry), sector_(geometry.bytes_per_sector)
{
}

machine::DiskResult<std::optional<SlotEntry>> RootDirectory::entry_from(std::size_t first)
{
    for (std::size_t slot = first; slot < geometry_.root_entries; ++slot) {
        if (const machine::DeviceFault fault = load_sector_of(slot); fault != machine::DeviceFault::none) {
            return {{}, fault, disk_.fault_detail()};
        }
        const DirectorySlot bytes = loaded_slot(slot);
        switch (kind_of(bytes)) {
        case SlotKind::end_mark: return {};
        // Goes on with the loop over slots, not just out of the switch.
        case SlotKind::passed_over: continue;
        case SlotKind::listed: return {SlotEntry{entry_of(bytes), slot, first_cluster_of(bytes)}};
        }
    }
    return {};
}

std::uint64_t RootDirectory::offset_of(std::size_t slot) const
{
    return std::uint64_t{slot} * directory_slot_size;
}

// With 512-byte sectors, slot 20 starts at byte 640, in the second sector of the directory.
machine::DeviceFault RootDirectory::load_sector_of(std::size_t slot)
{
    const std::uint64_t sector = geometry_.root_first_sector() + offset_of(slot) / geometry_.bytes_per_sector;
    if (sector_number_ == sector) {
        return machine::DeviceFault::none;
    }
    // Forgotten before the read, which may spoil the buffer when it fails; the number is set again
    // only on success, so a failed sector is read anew next time.
    sector_number_.reset();
    const machine::DeviceFault fault = disk_.read(sector * geometry_.bytes_per_sector, sector_);
    if (fault == machine::DeviceFault::none) {
        sector_number_ = sector;
    }
    return fault;
}

// Valid only after load_sector_of() succeeded for the same slot, and only until the next load, as
// the result points into the buffer. Slot 20 is at 640 % 512 = 128.
DirectorySlot RootDirectory::loaded_slot(std::size_t slot) const
{
    const auto within = static_cast<std::size_t>(offset_of(slot) % geometry_.bytes_per_sector);
    return std::span<const std::uint8_t>(sector_).subspan(within).first<directory_slot_size>();
}

}  // namespace host
