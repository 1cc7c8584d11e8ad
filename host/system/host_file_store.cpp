#include "host/system/host_file_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "host/system/emergency_exit.hpp"
#include "host/system/followed_links.hpp"
#include "host/system/in_place_rewrite.hpp"
#include "host/system/regular_file.hpp"
#include "host/system/temporary_beside.hpp"
#include "host/system/unique_fd.hpp"
#include "host/system/whole_write.hpp"

namespace host {
namespace {

// A file rewritten in place is held in memory meanwhile, to be put back.
constexpr std::uint64_t in_place_limit = 1 << 20;
constexpr mode_t new_file_mode = 0644;

// A file without write permission for its owner is read-only, for root too.
int may_write(const Resolved& file)
{
    if ((file.info.st_mode & S_IWUSR) == 0) {
        return EACCES;
    }
    return ::faccessat(AT_FDCWD, file.path.c_str(), W_OK, 0) == 0 ? 0 : errno;
}

bool no_new_file_may_be_made(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Every byte of an open file, or the host error (EFBIG past the limit).
int read_whole(int fd, std::vector<std::uint8_t>& bytes)
{
    bytes.resize(in_place_limit + 1);
    std::size_t count = 0;
    while (count < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + count, bytes.size() - count, static_cast<off_t>(count));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            break;
        }
        count += static_cast<std::size_t>(n);
    }
    bytes.resize(count);
    return count > in_place_limit ? EFBIG : 0;
}

class HostInputFile final : public machine::InputFile {
public:
    explicit HostInputFile(UniqueFd fd) : fd_(std::move(fd)) {}

    machine::ReadResult read(std::span<std::uint8_t> into) override
    {
        for (;;) {
            const ssize_t n = ::read(fd_.get(), into.data(), into.size());
            if (n >= 0) {
                return {static_cast<std::size_t>(n), 0};
            }
            if (errno != EINTR) {
                return {0, errno};
            }
        }
    }

private:
    UniqueFd fd_;
};

// Written to a temporary beside the target and renamed over it on commit.
class ReplacingFile final : public machine::OutputFile {
public:
    explicit ReplacingFile(std::unique_ptr<TemporaryBeside> temporary) : temporary_(std::move(temporary)) {}

    int write(std::span<const std::uint8_t> bytes) override { return write_whole(temporary_->fd(), bytes); }
    machine::Committed commit() override { return {temporary_->put_in_place(), false}; }

private:
    std::unique_ptr<TemporaryBeside> temporary_;
};

// Kept in memory and written over the old file on commit.
class RewrittenFile final : public machine::OutputFile {
public:
    explicit RewrittenFile(UniqueFd fd) : fd_(std::move(fd)) {}

    int write(std::span<const std::uint8_t> bytes) override
    {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return 0;
    }

    machine::Committed commit() override
    {
        // A signal waits until the file is whole again, new or old.
        const SignalsHeld held;
        std::vector<std::uint8_t> old_bytes;
        if (const int error = read_whole(fd_.get(), old_bytes); error != 0) {
            return {error, false};
        }
        RewritableHostFile file(fd_.get());
        return rewrite_in_place(file, old_bytes, pending_);
    }

private:
    UniqueFd fd_;
    std::vector<std::uint8_t> pending_;
};

machine::Opened<machine::OutputFile> rewritten_in_place(const Resolved& target, int error_beside)
{
    if (static_cast<std::uint64_t>(target.info.st_size) > in_place_limit) {
        return {nullptr, error_beside};
    }
    // Read too: the old bytes are read back to be put back if need be.
    auto opened = open_regular(target.path, O_RDWR | O_NOFOLLOW);
    if (opened.error != 0) {
        return {nullptr, opened.error};
    }
    return {std::make_unique<RewrittenFile>(std::move(opened.fd)), 0};
}

// The new file takes the place of the old one with its permission bits and,
// where this user may give them, its owner and group.
int take_over_mode(TemporaryBeside& temporary, const Resolved& target)
{
    if (!target.exists) {
        return temporary.take_mode(mode_for_new_file(new_file_mode));
    }
    temporary.take_owner(target.info.st_uid, target.info.st_gid);
    return temporary.take_mode(target.info.st_mode);
}

}  // namespace

HostFileStore::HostFileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

machine::Opened<machine::InputFile> HostFileStore::open_input(std::string_view name)
{
    auto opened = open_regular(folder_ / name, O_RDONLY);
    if (opened.error != 0) {
        return {nullptr, opened.error};
    }
    return {std::make_unique<HostInputFile>(std::move(opened.fd)), 0};
}

machine::Opened<machine::OutputFile> HostFileStore::open_output(std::string_view name)
{
    const Resolved target = follow_links(folder_ / name);
    if (target.error != 0) {
        return {nullptr, target.error};
    }
    if (target.exists) {
        if (const int refusal = regular_file_refusal(target.info); refusal != 0) {
            return {nullptr, refusal};
        }
        if (const int error = may_write(target); error != 0) {
            return {nullptr, error};
        }
    }
    remove_stale_temporaries(target.path);
    auto temporary = std::make_unique<TemporaryBeside>(target.path);
    if (const int error = temporary->error(); error != 0) {
        return target.exists && no_new_file_may_be_made(error) ? rewritten_in_place(target, error)
                                                               : machine::Opened<machine::OutputFile>{nullptr, error};
    }
    if (const int error = take_over_mode(*temporary, target); error != 0) {
        return {nullptr, error};
    }
    return {std::make_unique<ReplacingFile>(std::move(temporary)), 0};
}

}  // namespace host
