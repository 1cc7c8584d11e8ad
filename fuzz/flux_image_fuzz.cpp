// Feeds arbitrary bytes to the flux image readers as an image file: told by
// their content (HFE, SCP, a KryoFlux stream), or, after the first byte,
// taken as the kind that byte names, so that the fuzzer need not find a
// signature first; the disk on it is read to its directory. Any crash,
// sanitizer report, read outside the file (the memory source refuses those)
// or endless reading is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/drives/archived_disk.hpp"
#include "host/drives/flux_image.hpp"
#include "host/drives/image_drive.hpp"

namespace {

void read_disk(host::OpenedFlux opened)
{
    if (!opened.container) {
        return;
    }
    host::ArchiveReading reading = host::read_flux_disk(*opened.container);
    if (reading.fault != machine::DeviceFault::none) {
        return;
    }
    auto mounted = host::ImageDrive::mount(std::make_unique<host::ArchivedSectorSource>(std::move(reading.disk)));
    if (!mounted.drive) {
        return;
    }
    (void)mounted.drive->free_space();
    machine::FindRecord record{};
    auto result = mounted.drive->find_first("*.*", 0x3F, record);
    for (int found = 0; result.ok() && result.value == 0 && found < 70000; ++found) {
        result = mounted.drive->find_next(record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> whole(data, data + size);
    auto file = std::make_unique<host::MemorySectorSource>(whole);
    if (const host::FluxFormat* format = host::flux_format_of(*file)) {
        read_disk(format->open(std::move(file), "fuzz.img"));
    }
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    auto forced = std::make_unique<host::MemorySectorSource>(rest);
    switch (data[0] % 3) {
    case 0: read_disk(host::open_hfe(std::move(forced), "fuzz.hfe")); break;
    case 1: read_disk(host::open_scp(std::move(forced), "fuzz.scp")); break;
    default: read_disk(host::open_kryoflux(std::move(forced), "fuzz.raw")); break;
    }
    return 0;
}
