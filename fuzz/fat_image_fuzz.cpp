// Feeds arbitrary bytes to the disk-image reader as a disk: mount, free
// space and whole directory searches. Any crash, sanitizer report, read
// outside the image (the memory source refuses those, and the sanitizers
// see the rest) or endless search is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/drives/dos_attributes.hpp"
#include "machine/drives/image_drive.hpp"
#include "machine/drives/sector_source.hpp"

namespace {

// More than any root directory can hold (65535 slots).
constexpr std::size_t most_entries = 65536;

void search_all(machine::Drive& drive, const char* pattern, std::uint8_t mask)
{
    machine::FindRecord record{};
    auto result = drive.find_first(pattern, mask, record);
    std::size_t found = 0;
    while (result.ok() && result.value == machine::search_code::found) {
        if (record.back() != 0 || ++found > most_entries) {
            __builtin_trap();
        }
        result = drive.find_next(record);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image(data, data + size);
    auto opened = machine::ImageDrive::mount(std::make_unique<machine::MemorySectorSource>(std::move(image)));
    if (!opened.drive) {
        return 0;
    }
    const auto space = opened.drive->free_space();
    if (space.ok() && (space.value.free_clusters < 0 || space.value.sectors_per_cluster <= 0 ||
                       space.value.bytes_per_sector <= 0)) {
        __builtin_trap();
    }
    search_all(*opened.drive, "*.*", machine::attribute::any);
    search_all(*opened.drive, "A:????????.COM", 0);
    return 0;
}
