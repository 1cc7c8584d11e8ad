/*
 * Opens a regular file once and takes its size and SHA-256 through that one descriptor, which
 * OpenFile closes on every way out.
 */
#include "box/file_fingerprint.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "box/sha256_digest.hpp"

namespace box {
namespace {

class OpenFile {
public:
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, before fstat can turn it
    // away.
    explicit OpenFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~OpenFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<FileFingerprint> fingerprint_file(const std::filesystem::path& path)
{
    const OpenFile file(path);
    struct stat info {};
    // fstat asks about the open descriptor, so the file checked is the file read even if the path
    // is replaced meanwhile.
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileFingerprint print{static_cast<std::uint64_t>(info.st_size), {}};
    auto digest = Sha256::start();
    // Without a digest the size alone is returned and the content is not read.
    if (!digest) {
        return print;
    }
    std::array<std::uint8_t, 1 << 16> block{};
    for (;;) {
        const ssize_t got = ::read(file.fd(), block.data(), block.size());
        // A signal cut the read short before it gave data; nothing is lost by asking again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        digest->add(std::span(block.data(), static_cast<std::size_t>(got)));
    }
    print.sha256 = digest->finish();
    return print;
}

}  // namespace box
