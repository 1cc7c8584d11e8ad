// A disk image read through LibDsk, in the process that reads archived
// images (archive_child.hpp). Offsets are those of a plain image: the sector
// at offset N x sector size is DOS sector N, found on the medium through the
// track layout (sectors per track, heads) as DOS finds it. A sector that the
// image holds as missing or unreadable fails its read, and fault_detail()
// names its track, side and sector.
#pragma once

#include <memory>
#include <string>

#include "host/drives/fat_geometry.hpp"
#include "host/drives/libdsk_library.hpp"
#include "host/drives/sector_source.hpp"

namespace host {

class LibDskSectorSource final : public SectorSource {
public:
    struct Opened {
        std::unique_ptr<LibDskSectorSource> source;  // null when `fault` is set
        machine::DeviceFault fault = machine::DeviceFault::none;
        std::string detail;
    };
    // Opens `file` with LibDsk's own detection of the format, or with the
    // driver `type` when it is given. A file that only LibDsk's raw driver
    // takes is no archived image: unknown_media; one that LibDsk refuses is
    // general_failure, "LibDsk open: " and LibDsk's words on it.
    [[nodiscard]] static Opened open(const LibDsk& library, const std::string& file, const char* type);

    LibDskSectorSource(const LibDsk& library, DSK_PDRIVER image, const DSK_GEOMETRY& geometry);
    ~LibDskSectorSource() override;
    LibDskSectorSource(const LibDskSectorSource&) = delete;
    LibDskSectorSource& operator=(const LibDskSectorSource&) = delete;

    [[nodiscard]] std::uint64_t size() const override;
    [[nodiscard]] machine::DeviceFault read(std::uint64_t offset, std::span<std::uint8_t> into) override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

    // Until this is called, the layout is the one LibDsk found; after it, the
    // track layout and size of the volume on the disk (where the volume
    // gives a layout that can be used).
    void use_layout(const FatGeometry& volume);

private:
    machine::DeviceFault read_sector(std::uint64_t sector);

    const LibDsk& library_;
    DSK_PDRIVER image_;
    DSK_GEOMETRY geometry_;
    std::uint64_t size_;
    std::vector<std::uint8_t> sector_;
    std::string detail_;
};

}  // namespace host
