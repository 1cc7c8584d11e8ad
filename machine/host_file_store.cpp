/*
 * Reads and writes host files through owned descriptors. open_output creates a temporary file next
 * to the target and registers it for cleanup; write fills it, and commit flushes, closes and
 * renames it, in that order. If the output file is destroyed without a completed rename, its
 * destructor removes the temporary, and the target keeps its content.
 */
#include "machine/host_file_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "machine/emergency_exit.hpp"
#include "machine/unique_fd.hpp"

namespace machine {
namespace {

class HostInputFile final : public InputFile {
public:
    explicit HostInputFile(UniqueFd fd) : fd_(std::move(fd)) {}

    ReadResult read(std::span<std::uint8_t> into) override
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

int sync_folder(const std::filesystem::path& folder)
{
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    // A rename is recorded in the folder, so the folder needs its own fsync for the new name to
    // survive a power loss.
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

class HostOutputFile final : public OutputFile {
public:
    HostOutputFile(UniqueFd fd, std::filesystem::path temporary, std::filesystem::path target, int cleanup_slot)
        : fd_(std::move(fd)), temporary_(std::move(temporary)), target_(std::move(target)), cleanup_slot_(cleanup_slot)
    {
    }

    HostOutputFile(const HostOutputFile&) = delete;
    HostOutputFile& operator=(const HostOutputFile&) = delete;

    ~HostOutputFile() override
    {
        if (!committed_) {
            fd_.reset();
            ::unlink(temporary_.c_str());
        }
        // Given up after the unlink, so an uncommitted temporary stays registered for as long as
        // it exists.
        forget_temporary_file(cleanup_slot_);
    }

    int write(std::span<const std::uint8_t> bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return errno;
            }
            if (n == 0) {
                return ENOSPC;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return 0;
    }

    int commit() override
    {
        // The data must reach the disk before the rename; otherwise a crash could leave the
        // target's name on an incomplete file.
        if (::fsync(fd_.get()) != 0) {
            return errno;
        }
        if (const int error = fd_.close_now(); error != 0) {
            return error;
        }
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            return errno;
        }
        // Set before the folder sync, because the temporary name is gone after the rename even if
        // the sync then fails.
        committed_ = true;
        return sync_folder(target_.parent_path());
    }

private:
    UniqueFd fd_;
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    int cleanup_slot_;
    bool committed_ = false;
};

}  // namespace

HostFileStore::HostFileStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

Opened<InputFile> HostFileStore::open_input(std::string_view name)
{
    const auto path = folder_ / name;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        return {nullptr, errno};
    }
    struct stat info {};
    // Opening a folder read-only succeeds and only reading it would fail, so this check brings the
    // error forward to the open.
    if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return {nullptr, EISDIR};
    }
    return {std::make_unique<HostInputFile>(std::move(fd)), 0};
}

Opened<OutputFile> HostFileStore::open_output(std::string_view name)
{
    const auto target = folder_ / name;
    // An error here counts as "not a folder", so a target that does not exist yet goes on.
    if (std::error_code ignored; std::filesystem::is_directory(target, ignored)) {
        return {nullptr, EISDIR};
    }
    auto temporary = folder_ / ("." + std::string(name) + ".new");
    // Taken before the file is created and kept to the end of the function, so creating and
    // registering the temporary both fall inside it.
    const SignalsHeld held;
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
    if (!fd.valid()) {
        return {nullptr, errno};
    }
    const int slot = remember_temporary_file(temporary.c_str());
    return {std::make_unique<HostOutputFile>(std::move(fd), std::move(temporary), target, slot), 0};
}

}  // namespace machine
