/*
 * Opens a disk image through LibDsk, finds its FAT volume and copies the sectors of its system
 * area into memory. Opening, find_volume and the size bound come first, then the source is given
 * the layout found, and only then are the sectors read. A fault in the early steps ends the
 * reading, while an unreadable sector in the last one is recorded and passed over.
 */
#include "host/drives/archive_reading.hpp"

#include <algorithm>

#include "host/drives/boot_sector.hpp"
#include "host/drives/libdsk_sector_source.hpp"

namespace host {
namespace {

ArchiveReading failed(machine::DeviceFault fault, std::string detail)
{
    ArchiveReading reading;
    reading.fault = fault;
    reading.detail = std::move(detail);
    return reading;
}

ArchivedDisk read_system_area(LibDskSectorSource& source, const FatGeometry& volume)
{
    const std::uint32_t sector = volume.bytes_per_sector;
    // Rounds up so that a partly used last sector is read whole: 6,145 bytes in 512-byte sectors
    // give (6,145 + 511) / 512 = 13.
    const std::uint64_t count = (volume.system_area_bytes() + sector - 1) / sector;
    ArchivedDisk disk;
    disk.size = source.size();
    disk.sector_size = sector;
    disk.sectors.resize(static_cast<std::size_t>(count * sector));
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto piece = std::span(disk.sectors).subspan(static_cast<std::size_t>(i * sector), sector);
        if (const machine::DeviceFault fault = source.read(i * sector, piece); fault != machine::DeviceFault::none) {
            disk.flaws.push_back({i, fault, source.fault_detail()});
            // Whatever a failed read left in the piece is replaced, so that a flawed sector holds
            // zeros only.
            std::fill(piece.begin(), piece.end(), std::uint8_t{0});
        }
    }
    return disk;
}

}  // namespace

ArchiveReading read_archive_here(const std::string& file, const char* type)
{
    const LibDsk* library = libdsk();
    if (library == nullptr) {
        return failed(machine::DeviceFault::general_failure,
                      std::string("LibDsk (") + libdsk_file + ") is not installed");
    }
    auto opened = LibDskSectorSource::open(*library, file, type);
    if (!opened.source) {
        return failed(opened.fault, std::move(opened.detail));
    }
    const auto volume = find_volume(*opened.source);
    if (!volume.ok()) {
        return failed(volume.fault, volume.detail);
    }
    // Tested before read_system_area sizes its buffer from this figure, which comes from the disk
    // itself.
    if (volume.value.system_area_bytes() > largest_archived_system_area) {
        return failed(machine::DeviceFault::unknown_media, "system area over 16 MiB: no floppy disk");
    }
    opened.source->use_layout(volume.value);
    ArchiveReading reading;
    reading.disk = read_system_area(*opened.source, volume.value);
    return reading;
}

}  // namespace host
