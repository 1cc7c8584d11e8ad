#include "programs/box/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/system/followed_links.hpp"
#include "host/system/unique_fd.hpp"

namespace tagbox {
namespace {

// A descriptor onto what is there, opened as the shell's `>` opens it (a
// FIFO waits for its reader) but never truncated: a regular file is reached
// only through a link to another process's open file (/dev/stdout), which
// may be appended to (`>>`), and is written at its end. The host error when
// it cannot be, or when the name became a regular file meanwhile.
struct Through {
    host::UniqueFd fd;
    int error = 0;
};

Through open_through(const std::filesystem::path& path, bool regular)
{
    host::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular ? O_APPEND : 0)));
    if (!fd.valid()) {
        return {{}, errno};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {{}, errno};
    }
    if (S_ISREG(info.st_mode) != regular) {
        return {{}, EAGAIN};
    }
    return {std::move(fd), 0};
}

}  // namespace

ExportFile::ExportFile(const std::filesystem::path& destination)
    : destination_(destination), buffer_(*this), stream_(&buffer_)
{
    struct stat info {};
    const bool there = ::stat(destination.c_str(), &info) == 0;
    if (there && S_ISDIR(info.st_mode)) {
        error_ = EISDIR;
        return;
    }
    const host::Resolved target = host::follow_links(destination);
    if (there && (!S_ISREG(info.st_mode) || target.open_file_link)) {
        auto opened = open_through(destination, S_ISREG(info.st_mode));
        error_ = opened.error;
        if (error_ == 0) {
            // The stream writes through its own copy of the descriptor.
            const int stream_fd = ::dup(opened.fd.get());
            through_.reset(stream_fd < 0 ? nullptr : ::fdopen(stream_fd, "wb"));
            if (!through_) {
                error_ = errno;
                if (stream_fd >= 0) {
                    ::close(stream_fd);
                }
            }
        }
        return;
    }
    if (target.error != 0) {
        error_ = target.error;
        return;
    }
    beside_ = std::make_unique<viewer::FileBeside>(target.path);
}

ExportFile::~ExportFile() = default;

std::optional<std::string> ExportFile::problem() const
{
    if (beside_) {
        return beside_->failed_write();
    }
    return error_ == 0 ? std::nullopt : std::optional(problem_text(error_));
}

std::optional<std::string> ExportFile::put_in_place()
{
    stream_.flush();
    if (beside_) {
        return beside_->commit();
    }
    if (error_ == 0 && through_ && std::fclose(through_.release()) != 0) {
        error_ = errno;
    }
    return problem();
}

bool ExportFile::write(const char* bytes, std::size_t count)
{
    if (beside_) {
        return beside_->write(bytes, count);
    }
    if (error_ == 0 && std::fwrite(bytes, 1, count, through_.get()) != count) {
        error_ = errno != 0 ? errno : EIO;
    }
    return error_ == 0;
}

std::string ExportFile::problem_text(int error) const
{
    return "cannot write '" + destination_.string() + "': " + std::strerror(error);
}

ExportFile::Buffer::int_type ExportFile::Buffer::overflow(int_type c)
{
    // An end-of-file argument brings no byte to write; any other value than eof() reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return file_.write(&byte, 1) ? c : traits_type::eof();
}

std::streamsize ExportFile::Buffer::xsputn(const char* bytes, std::streamsize count)
{
    // A failed write counts as no bytes taken, which makes the stream go bad.
    return file_.write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

}  // namespace tagbox
