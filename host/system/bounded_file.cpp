/*
 * Reads a regular file whole into a string, within a bound. The size is checked twice: once from
 * fstat, before any memory is taken for the text, and again by read_up_to on the bytes that really
 * came.
 */
#include "host/system/bounded_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/system/regular_file.hpp"
#include "machine/file_store.hpp"

namespace host {
namespace {

// A refusal by this code's own rules leaves error at 0; failed() carries the host's number, so
// callers can tell ENOENT from a file that is too large.
BoundedText refused(std::string problem)
{
    return {std::nullopt, std::move(problem), 0};
}

BoundedText failed(int error)
{
    return {std::nullopt, std::strerror(error), error};
}

// At most one byte more than the bound, so that a file that grows while it
// is read is still refused; room for the size the file had when it was
// looked at, and more only as it grows.
BoundedText read_up_to(int fd, std::size_t size, std::size_t most)
{
    // The extra byte lets the end be seen without growing: a file of 100 bytes fills 100 of 101,
    // and the next read returns 0.
    std::string text(std::min(size, most) + 1, '\0');
    std::size_t count = 0;
    while (true) {
        if (count == text.size()) {
            // A full buffer longer than the bound already holds one byte too many, so reading on
            // would change nothing.
            if (text.size() > most) {
                break;
            }
            text.resize(std::min(2 * text.size(), most + 1));
        }
        const ssize_t got = ::read(fd, text.data() + count, text.size() - count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(errno);
        }
        if (got == 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    if (count > most) {
        return refused("larger than " + bound_text(most));
    }
    text.resize(count);
    return {std::move(text), {}, 0};
}

}  // namespace

BoundedText read_bounded_file(const std::filesystem::path& file, std::size_t most)
{
    const OpenedFd opened = open_regular(file, O_RDONLY);
    if (opened.error == machine::not_a_regular_file) {
        return refused("not a regular file");
    }
    if (opened.error != 0) {
        return failed(opened.error);
    }
    struct stat info {};
    if (::fstat(opened.fd.get(), &info) != 0) {
        return failed(errno);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > most) {
        return refused("larger than " + bound_text(most));
    }
    return read_up_to(opened.fd.get(), static_cast<std::size_t>(info.st_size), most);
}

std::string bound_text(std::size_t most)
{
    constexpr std::size_t kib = 1024;
    // The largest unit that divides the bound exactly is used: 1572864 shows as "1536 KiB" and
    // 1500 as "1500 bytes".
    if (most >= kib * kib && most % (kib * kib) == 0) {
        return std::to_string(most / (kib * kib)) + " MiB";
    }
    if (most >= kib && most % kib == 0) {
        return std::to_string(most / kib) + " KiB";
    }
    return std::to_string(most) + " bytes";
}

}  // namespace host
