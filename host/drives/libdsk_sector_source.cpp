/*
 * Serves reads at byte offsets from LibDsk, which hands out whole sectors by cylinder, head and
 * number. open() has LibDsk take the file, settles on a geometry and passes the open image to a
 * new source; use_layout() may later put the volume's own geometry in its place. read() cuts a
 * range into sectors and read_sector() fetches each into the one buffer, leaving a description in
 * detail_ when it fails. The geometry, the size and the buffer's length describe the same layout,
 * so they change together.
 */
#include "host/drives/libdsk_sector_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace host {
namespace {

constexpr std::uint32_t largest_layout_figure = 255;
constexpr std::size_t largest_sector = 8192;

// LibDsk's "system error" stands for errno, which LibDsk leaves as it
// was when a read of its file comes short: errno is cleared before each
// call and at each step LibDsk reports starting (it looks for its settings
// files first, which leaves "No such file or directory").
void clear_system_error(const char* /*step*/)
{
    errno = 0;
}

// LibDsk takes its callbacks as a pair, for the start and the end of a step; the end needs no
// work.
void step_done() {}

// What LibDsk says of a failed call (a sector it cannot give in the words of
// a disk controller); `system_error` is errno after the call.
std::string error_text(const LibDsk& library, dsk_err_t error, int system_error)
{
    switch (error) {
    case DSK_ERR_NOADDR: return "sector not found";
    case DSK_ERR_NODATA: return "no data";
    case DSK_ERR_DATAERR: return "CRC error";
    case DSK_ERR_SEEKFAIL: return "track not found";
    case DSK_ERR_SYSERR: return system_error == 0 ? "file ends too soon" : std::strerror(system_error);
    default: break;
    }
    // One closing full stop is dropped, so that LibDsk's words read like the fixed texts above.
    std::string text = library.strerror(error);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// The recording of an image whose geometry LibDsk cannot tell: a double
// density disk of 512-byte sectors numbered from 1.
DSK_GEOMETRY fallback_geometry()
{
    // Fields not set below stay zero. The figures make 40 x 2 x 9 x 512 = 368640 bytes.
    DSK_GEOMETRY geometry;
    std::memset(&geometry, 0, sizeof geometry);
    geometry.dg_sidedness = SIDES_ALT;
    geometry.dg_cylinders = 40;
    geometry.dg_heads = 2;
    geometry.dg_sectors = 9;
    geometry.dg_secbase = 1;
    geometry.dg_secsize = 512;
    geometry.dg_datarate = RATE_SD;
    geometry.dg_rwgap = 0x2A;
    geometry.dg_fmtgap = 0x52;
    return geometry;
}

// Heads and sectors per track are divisors in read_sector(), and the sector size is one in read()
// and the length of the buffer, so none of them may be zero.
bool usable(const DSK_GEOMETRY& geometry)
{
    return geometry.dg_heads >= 1 && geometry.dg_heads <= largest_layout_figure && geometry.dg_sectors >= 1 &&
           geometry.dg_sectors <= largest_layout_figure && geometry.dg_secsize >= 128 &&
           geometry.dg_secsize <= largest_sector;
}

}  // namespace

LibDskSectorSource::Opened LibDskSectorSource::open(const LibDsk& library, const std::string& file, const char* type)
{
    // Set before the open, since the steps that LibDsk reports while it looks for a driver must
    // already clear errno.
    library.reportfunc_set(clear_system_error, step_done);
    DSK_PDRIVER image = nullptr;
    errno = 0;
    const dsk_err_t opened = library.open(&image, file.c_str(), type, nullptr);
    // Copied at once, before another call can change errno.
    const int system_error = errno;
    if (opened == DSK_ERR_NOTME) {
        return {nullptr, machine::DeviceFault::unknown_media, {}};
    }
    if (opened != DSK_ERR_OK || image == nullptr) {
        return {nullptr, machine::DeviceFault::general_failure,
                "LibDsk open: " + error_text(library, opened, system_error)};
    }
    // The raw driver fits a file of no particular format, so its pick counts only when the caller
    // named the type. No source owns the image yet, so it is closed here.
    if (type == nullptr && std::string_view(library.drvname(image)) == "raw") {
        library.close(&image);
        return {nullptr, machine::DeviceFault::unknown_media, {}};
    }
    DSK_GEOMETRY geometry;
    std::memset(&geometry, 0, sizeof geometry);
    if (library.getgeom(image, &geometry) != DSK_ERR_OK || !usable(geometry)) {
        geometry = fallback_geometry();
    }
    // The BIOS numbers the sectors of a PC disk from 1, whatever a probe of
    // a damaged track 0 suggests.
    geometry.dg_secbase = 1;
    return {std::make_unique<LibDskSectorSource>(library, image, geometry), machine::DeviceFault::none, {}};
}

// Takes over the open image, which the destructor closes through the same library; the library
// must therefore outlive the source. The first factor is widened so that the whole product is
// 64-bit: 80 x 2 x 18 x 512 = 1474560.
LibDskSectorSource::LibDskSectorSource(const LibDsk& library, DSK_PDRIVER image, const DSK_GEOMETRY& geometry)
    : library_(library),
      image_(image),
      geometry_(geometry),
      size_(std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors * geometry.dg_secsize),
      sector_(geometry.dg_secsize)
{
}

LibDskSectorSource::~LibDskSectorSource()
{
    library_.close(&image_);
}

std::uint64_t LibDskSectorSource::size() const
{
    return size_;
}

void LibDskSectorSource::use_layout(const FatGeometry& volume)
{
    // Used as a divisor only after the check below has ruled out zero; a volume that fails the
    // check leaves the old layout whole.
    const std::uint64_t track = std::uint64_t{volume.sectors_per_track} * volume.heads;
    if (volume.sectors_per_track < 1 || volume.sectors_per_track > largest_layout_figure || volume.heads < 1 ||
        volume.heads > largest_layout_figure || volume.bytes_per_sector < 128 ||
        volume.bytes_per_sector > largest_sector) {
        return;
    }
    geometry_.dg_sectors = volume.sectors_per_track;
    geometry_.dg_heads = volume.heads;
    geometry_.dg_secsize = volume.bytes_per_sector;
    // Rounded up, so that a last cylinder only partly used still counts: 725 sectors at 18 to a
    // cylinder give 742 / 18 = 41.
    geometry_.dg_cylinders = static_cast<dsk_pcyl_t>((volume.total_sectors + track - 1) / track);
    // Taken from the sector total and not from the cylinders, so the rounding above adds nothing
    // to the size.
    size_ = volume.total_sectors * volume.bytes_per_sector;
    // read() takes the sector size from the buffer's length.
    sector_.resize(volume.bytes_per_sector);
}

// Copies the wanted part of each sector in turn. With 512-byte sectors, 100 bytes at offset 1000
// are 24 bytes from position 488 of sector 1, then 76 from the start of sector 2. A fault midway
// leaves the earlier parts already copied.
machine::DeviceFault LibDskSectorSource::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (!within(offset, into.size())) {
        // No sector is to blame here, so the words on an earlier failure must not be left
        // standing.
        detail_.clear();
        return machine::DeviceFault::general_failure;
    }
    const std::uint64_t sector_bytes = sector_.size();
    while (!into.empty()) {
        if (const machine::DeviceFault fault = read_sector(offset / sector_bytes);
            fault != machine::DeviceFault::none) {
            return fault;
        }
        const auto from = static_cast<std::size_t>(offset % sector_bytes);
        const std::size_t length = std::min(into.size(), sector_.size() - from);
        std::copy_n(sector_.begin() + static_cast<std::ptrdiff_t>(from), length, into.begin());
        into = into.subspan(length);
        offset += length;
    }
    return machine::DeviceFault::none;
}

// Fills the buffer with one DOS sector. With 9 sectors per track and 2 heads, sector 30 lies on
// track 3 of the count, which is cylinder 1, head 1, and is number 1 + 3 = 4 there.
machine::DeviceFault LibDskSectorSource::read_sector(std::uint64_t sector)
{
    const std::uint64_t per_track = geometry_.dg_sectors;
    const std::uint64_t track = sector / per_track;
    const auto cylinder = static_cast<dsk_pcyl_t>(track / geometry_.dg_heads);
    const auto head = static_cast<dsk_phead_t>(track % geometry_.dg_heads);
    const auto number = static_cast<dsk_psect_t>(geometry_.dg_secbase + sector % per_track);
    errno = 0;
    const dsk_err_t error = library_.pread(image_, &geometry_, sector_.data(), cylinder, head, number);
    const int system_error = errno;
    if (error == DSK_ERR_OK) {
        return machine::DeviceFault::none;
    }
    detail_ = "track " + std::to_string(cylinder) + ", side " + std::to_string(head) + ", sector " +
              std::to_string(number) + ": " + error_text(library_, error, system_error);
    return error == DSK_ERR_NOTRDY ? machine::DeviceFault::drive_not_ready : machine::DeviceFault::general_failure;
}

}  // namespace host
