/*
 * Copies a requested range out of the in-memory image once `within` accepts it; a refused read
 * leaves `into` untouched.
 */
#include "host/drives/sector_source.hpp"

#include <algorithm>

namespace host {

machine::DeviceFault MemorySectorSource::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (!within(offset, into.size())) {
        return machine::DeviceFault::general_failure;
    }
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return machine::DeviceFault::none;
}

}  // namespace host
