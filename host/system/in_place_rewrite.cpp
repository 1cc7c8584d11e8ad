/*
 * Overwrites an open file from its start, then sets its length and syncs it. The same three steps
 * serve for the new bytes and, if any step fails, for putting the old ones back.
 */
#include "host/system/in_place_rewrite.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "host/system/whole_write.hpp"

namespace host {
namespace {

int write_whole(RewritableFile& file, std::span<const std::uint8_t> bytes)
{
    if (const int error = file.write_at(0, bytes); error != 0) {
        return error;
    }
    // Cutting comes after writing: 100 bytes written over 300 would otherwise leave 200 old ones
    // behind.
    if (const int error = file.resize(bytes.size()); error != 0) {
        return error;
    }
    return file.sync();
}

}  // namespace

int RewritableHostFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    return write_whole_at(fd_, bytes, offset);
}

int RewritableHostFile::resize(std::uint64_t size)
{
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int RewritableHostFile::sync()
{
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

machine::Committed rewrite_in_place(RewritableFile& file, std::span<const std::uint8_t> old_bytes,
                                    std::span<const std::uint8_t> new_bytes)
{
    const int error = write_whole(file, new_bytes);
    if (error == 0) {
        return {};
    }
    // The flag is true only when the restore fails as well; the error stays that of the first
    // attempt.
    return {error, write_whole(file, old_bytes) != 0};
}

}  // namespace host
