/*
 * Reads a byte range of an open host file in full or reports a fault, repeating pread after
 * interruptions and short reads.
 */
#include "machine/drives/host_sector_source.hpp"

#include <unistd.h>

#include <cerrno>

#include "machine/drives/host_faults.hpp"

namespace machine {

DeviceFault HostSectorSource::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (!within(offset, into.size())) {
        return DeviceFault::general_failure;
    }
    while (!into.empty()) {
        const ssize_t n = ::pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fault_of_read_error(errno);
        }
        // The range lay within the stated size, so the file has turned out shorter; going on would
        // loop forever.
        if (n == 0) {
            return DeviceFault::general_failure;
        }
        into = into.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return DeviceFault::none;
}

}  // namespace machine
