/*
 * Repeats a write until the whole buffer is out or an error stops it. Both public functions share
 * one loop and differ only in the system call they hand to it.
 */
#include "host/system/whole_write.hpp"

#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

template <typename WriteSome>
int write_in_pieces(std::span<const std::uint8_t> bytes, WriteSome write_some)
{
    std::uint64_t done = 0;
    while (!bytes.empty()) {
        const ssize_t n = write_some(bytes, done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // Without this, a call that keeps taking nothing would loop for ever.
        if (n == 0) {
            return ENOSPC;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    return 0;
}

}  // namespace

int write_whole(int fd, std::span<const std::uint8_t> bytes)
{
    return write_in_pieces(bytes, [fd](std::span<const std::uint8_t> rest, std::uint64_t) {
        return ::write(fd, rest.data(), rest.size());
    });
}

int write_whole_at(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset)
{
    return write_in_pieces(bytes, [fd, offset](std::span<const std::uint8_t> rest, std::uint64_t done) {
        // When 4096 bytes of a write at 1000 are done, the next piece goes to 5096.
        return ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(offset + done));
    });
}

}  // namespace host
