#include "viewer/drawing/file_beside.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace viewer {
namespace {

constexpr mode_t picture_mode = 0666;

}  // namespace

FileBeside::FileBeside(std::filesystem::path destination) : destination_(std::move(destination))
{
    host::remove_stale_temporaries(destination_);
    temporary_ = std::make_unique<host::TemporaryBeside>(destination_);
    error_ = temporary_->error();
    // A file it replaces keeps its permission bits, and its owner and group
    // as far as this user may give them.
    struct stat replaced {};
    if (error_ == 0 && ::lstat(destination_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        temporary_->take_owner(replaced.st_uid, replaced.st_gid);
        error_ = temporary_->take_mode(replaced.st_mode);
    } else if (error_ == 0) {
        error_ = temporary_->take_mode(host::mode_for_new_file(picture_mode));
    }
    if (error_ != 0) {
        return;
    }
    // The stream writes through its own copy of the descriptor, which the
    // temporary keeps for putting the file in place.
    const int stream_fd = ::dup(temporary_->fd());
    file_.reset(stream_fd < 0 ? nullptr : ::fdopen(stream_fd, "wb"));
    if (!file_) {
        error_ = errno;
        if (stream_fd >= 0) {
            ::close(stream_fd);
        }
    }
}

FileBeside::~FileBeside() = default;

bool FileBeside::write(const void* bytes, std::size_t count)
{
    if (error_ == 0 && std::fwrite(bytes, 1, count, file_.get()) != count) {
        // EIO stands in for an errno of 0, which would read as success.
        error_ = errno != 0 ? errno : EIO;
    }
    return error_ == 0;
}

std::optional<std::string> FileBeside::commit()
{
    // Closing writes out what is still buffered, so a full disk may show only here, before the
    // file takes its name. The stream is gone afterwards: nothing may be written after a commit.
    if (error_ == 0 && std::fclose(file_.release()) != 0) {
        error_ = errno;
    }
    if (error_ == 0) {
        error_ = temporary_->put_in_place();
    }
    if (error_ != 0) {
        return problem(error_);
    }
    return std::nullopt;
}

std::optional<std::string> FileBeside::failed_write() const
{
    if (error_ == 0) {
        return std::nullopt;
    }
    return problem(error_);
}

std::string FileBeside::problem(int error) const
{
    return "cannot write '" + destination_.string() + "': " + std::strerror(error);
}

}  // namespace viewer
