/*
 * Recognises gzip files by their first two bytes and unpacks them through zlib into an in-memory
 * file. unpack_gzip gets the table of zlib functions, opens a GzipReader over the descriptor and
 * copies piece by piece until the stream ends. A failure returns a fresh result with a fault and a
 * detail line, and the partly filled image is dropped. The caller's descriptor stays open, but its
 * file position moves.
 */
#include "host/drives/gzip_image.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "host/system/loaded_library.hpp"
#include "host/system/whole_write.hpp"

namespace host {
namespace {

constexpr std::array<std::uint8_t, 2> gzip_mark{0x1F, 0x8B};
constexpr unsigned piece_size = 64 * 1024;

#define TAGSCR_ZLIB_FUNCTIONS(X) X(dopen, gzdopen) X(read, gzread) X(error, gzerror) X(close, gzclose)
TAGSCR_FUNCTION_TABLE(Zlib, TAGSCR_ZLIB_FUNCTIONS)

const Zlib* zlib()
{
    static const LibraryFunctions<Zlib> functions("libz.so.1");
    return functions.get();
}

UnpackedImage failed(std::string detail)
{
    UnpackedImage unpacked;
    unpacked.fault = machine::DeviceFault::general_failure;
    unpacked.detail = std::move(detail);
    return unpacked;
}

class GzipReader {
public:
    GzipReader(const Zlib& z, int fd) : z_(z), file_(open(z, fd)) {}
    ~GzipReader()
    {
        if (file_ != nullptr) {
            z_.close(file_);
        }
    }
    // A copy would close the same stream twice.
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    [[nodiscard]] bool opened() const { return file_ != nullptr; }
    // The bytes read into `into`, 0 at the end, -1 on an error.
    int read(std::span<std::uint8_t> into) { return z_.read(file_, into.data(), static_cast<unsigned>(into.size())); }
    // zlib's complaint, or nothing when the stream is sound.
    [[nodiscard]] std::string complaint() const
    {
        int code = Z_OK;
        const char* text = z_.error(file_, &code);
        if (code == Z_OK || code == Z_STREAM_END || text == nullptr) {
            return {};
        }
        // zlib names the stream "<fd:N>" before the complaint.
        const std::string_view complaint(text);
        // "<fd:5>: unexpected end of file" becomes "unexpected end of file"; a text without that
        // prefix is kept whole.
        const auto name_end = complaint.find(": ");
        return std::string(complaint.starts_with("<fd:") && name_end != std::string_view::npos
                               ? complaint.substr(name_end + 2)
                               : complaint);
    }

private:
    static gzFile open(const Zlib& z, int fd)
    {
        // Closing the stream also closes the descriptor under it, so zlib gets a duplicate. The
        // duplicate shares its file position with fd, so unpacking starts where fd stands.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            return nullptr;
        }
        gzFile file = z.dopen(own, "rb");
        // gzdopen leaves the descriptor open when it fails, so the duplicate must be closed here.
        if (file == nullptr) {
            ::close(own);
        }
        return file;
    }

    const Zlib& z_;
    gzFile file_;
};

}  // namespace

bool is_gzip_file(int fd)
{
    std::array<std::uint8_t, 2> head{};
    // pread leaves the file position alone, so a later unpack_gzip is not put off by this look. A
    // file shorter than two bytes gives a short count and is not taken for gzip.
    return ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head == gzip_mark;
}

UnpackedImage unpack_gzip(int fd)
{
    const Zlib* z = zlib();
    if (z == nullptr) {
        return failed("zlib (libz.so.1) is not installed");
    }
    UnpackedImage unpacked;
    unpacked.image = UniqueFd(::memfd_create("tagscr-unpacked", MFD_CLOEXEC));
    GzipReader reader(*z, fd);
    if (!unpacked.image.valid() || !reader.opened()) {
        return failed(std::string("cannot unpack: ") + std::strerror(errno));
    }
    std::vector<std::uint8_t> piece(piece_size);
    for (;;) {
        const int n = reader.read(piece);
        // A stream that is cut short can end in a read of 0 just as a whole one does; only the
        // complaint tells them apart.
        if (n < 0 || (n == 0 && !reader.complaint().empty())) {
            return failed("gzip: " + reader.complaint());
        }
        if (n == 0) {
            return unpacked;
        }
        unpacked.size += static_cast<std::uint64_t>(n);
        // Checked before the piece is written, so the image in memory never grows past the bound,
        // however far a small file expands.
        if (unpacked.size > largest_unpacked_image) {
            return failed(unpacked_too_large);
        }
        if (write_whole(unpacked.image.get(), std::span(piece).first(static_cast<std::size_t>(n))) != 0) {
            return failed(std::string("cannot unpack: ") + std::strerror(errno));
        }
    }
}

}  // namespace host
