/*
 * Supplies a stream in blocks of up to 64 KiB, from memory or from a file that can be read again
 * from its start. Regular files are read where they are, while other inputs, such as pipes and
 * istreams, are first copied whole to a temporary file without a name. An empty block ends the
 * reading, and for a file problem_ then tells an error from the end.
 */
#include "viewer/drawing/stream_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace viewer {
namespace {

constexpr std::size_t block_size = std::size_t{64} * 1024;

std::string cannot_read(const std::string& name, int error)
{
    return "cannot read '" + name + "': " + std::strerror(error);
}

bool write_all(int fd, const char* bytes, std::size_t count)
{
    // Goes on after a partial write with the bytes that are left, and repeats an interrupted call.
    // On false, part of the bytes may already be in the file.
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

using Opened = std::variant<std::unique_ptr<StreamSource>, std::string>;

Opened copied_aside(const std::string& name, std::istream& input)
{
    host::UniqueFd copy = nameless_temporary_file();
    if (!copy.valid()) {
        return "cannot keep '" + name + "' aside: " + std::strerror(errno);
    }
    std::array<char, block_size> block{};
    // The last read usually comes up short and fails, though it did deliver bytes, so gcount() is
    // checked too. An input of 100,000 bytes gives 65,536, then 34,464 with a failed read, then
    // none, which ends the loop.
    while (input.read(block.data(), block.size()) || input.gcount() > 0) {
        if (!write_all(copy.get(), block.data(), static_cast<std::size_t>(input.gcount()))) {
            return "cannot keep '" + name + "' aside: " + std::strerror(errno);
        }
    }
    // The loop ends alike at the end of the input and on an error; bad() singles out the error.
    if (input.bad()) {
        return "cannot read '" + name + "'";
    }
    return std::make_unique<FileStream>(std::move(copy), name);
}

Opened fd_copied_aside(const std::string& name, int fd)
{
    host::UniqueFd copy = nameless_temporary_file();
    if (!copy.valid()) {
        return "cannot keep '" + name + "' aside: " + std::strerror(errno);
    }
    std::array<char, block_size> block{};
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return cannot_read(name, errno);
        }
        if (got == 0) {
            break;
        }
        if (!write_all(copy.get(), block.data(), static_cast<std::size_t>(got))) {
            return "cannot keep '" + name + "' aside: " + std::strerror(errno);
        }
    }
    return std::make_unique<FileStream>(std::move(copy), name);
}

}  // namespace

std::span<const std::uint8_t> MemoryStream::next()
{
    // At the end the count is 0 and the block is empty. A stream of 150,000 bytes gives blocks of
    // 65,536, 65,536 and 18,928 bytes, then an empty one.
    const std::size_t count = std::min(block_size, bytes_.size() - offset_);
    const auto block = bytes_.subspan(offset_, count);
    offset_ += count;
    return block;
}

FileStream::FileStream(host::UniqueFd fd, std::string name, std::int64_t first_byte)
    : fd_(std::move(fd)), name_(std::move(name)), first_byte_(first_byte), offset_(first_byte)
{
}

std::span<const std::uint8_t> FileStream::next()
{
    // A read error is kept, so later calls return an empty block without trying again.
    if (problem_) {
        return {};
    }
    block_.resize(block_size);
    for (;;) {
        // pread() reads at offset_ and leaves the descriptor's file position alone, so a duplicate
        // of the descriptor can be appended to meanwhile. It needs a file that can seek.
        const ssize_t got = ::pread(fd_.get(), block_.data(), block_.size(), offset_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            problem_ = cannot_read(name_, errno);
            return {};
        }
        offset_ += got;
        // The span leads into block_, which the next call overwrites, so a block must be used up
        // before another is asked for. At the end got is 0 and the span is empty.
        return std::span<const std::uint8_t>(block_.data(), static_cast<std::size_t>(got));
    }
}

void FileStream::rewind()
{
    // Goes back to where this stream began, which need not be the start of the file.
    offset_ = first_byte_;
}

std::variant<std::unique_ptr<StreamSource>, std::string> open_stream_file(const std::filesystem::path& path)
{
    host::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return cannot_read(path.string(), errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return cannot_read(path.string(), errno);
    }
    // Linux lets a folder be opened for reading and fails only at the read, so it is caught here
    // with a clearer message.
    if (S_ISDIR(status.st_mode)) {
        return "cannot read '" + path.string() + "': it is a folder";
    }
    // A pipe or terminal cannot be read at an offset or a second time, so its bytes are copied to
    // a file that can. The copy runs to the end of the input before this returns.
    if (!S_ISREG(status.st_mode)) {
        return fd_copied_aside(path.string(), fd.get());
    }
    return std::make_unique<FileStream>(std::move(fd), path.string());
}

std::variant<std::unique_ptr<StreamSource>, std::string> open_stream(std::istream& input, const std::string& name)
{
    return copied_aside(name, input);
}

host::UniqueFd nameless_temporary_file()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    const std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    host::UniqueFd fd(::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.valid()) {
        return fd;
    }
    // A file system without unnamed files: a fresh name, removed at once.
    std::string pattern = base + "/.tagview-XXXXXX";
    // mkostemp() writes the chosen name over the X's in pattern, which is what the unlink below
    // relies on. The removed file lives on until its last descriptor is closed. If both ways fail,
    // the result is an invalid descriptor, which the callers check for.
    fd = host::UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.valid()) {
        ::unlink(pattern.c_str());
    }
    return fd;
}

}  // namespace viewer
