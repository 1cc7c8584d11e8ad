/*
 * Fills a buffer from a file descriptor, first checking the range against the size and then
 * calling pread until the buffer is full. A failure stores its text in detail_ and returns its
 * code; a later success leaves that text in place.
 */
#include "host/drives/host_sector_source.hpp"

#include <unistd.h>

#include <cerrno>

#include "host/drives/host_faults.hpp"

namespace host {

machine::DeviceFault HostSectorSource::read(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (!within(offset, into.size())) {
        return failed(machine::DeviceFault::general_failure,
                      machine::host_error_detail(name_, "read beyond the end of the disk"));
    }
    while (!into.empty()) {
        const ssize_t n = ::pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Copied at once, since the calls below may overwrite errno.
            const int error = errno;
            return failed(fault_of_read_error(error), drive_error_detail(name_, error));
        }
        if (n == 0) {
            return failed(machine::DeviceFault::general_failure,
                          machine::host_error_detail(name_, "ends before its last sector"));
        }
        // pread may return less than asked: after 200 of 512 bytes, the next turn asks for 312 at
        // offset + 200.
        into = into.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return machine::DeviceFault::none;
}

machine::DeviceFault HostSectorSource::failed(machine::DeviceFault fault, std::string detail)
{
    detail_ = std::move(detail);
    return fault;
}

}  // namespace host
