/*
 * Replaces a file by renaming a finished temporary from the same folder over it, so that its name
 * leads to either the old content or the new. The constructor creates and registers the temporary,
 * the caller fills it through fd(), and put_in_place() completes the change; without that the
 * destructor unlinks it. The process number in the name lets remove_stale_temporaries() tell
 * leftovers from files still in use.
 */
#include "host/system/temporary_beside.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "host/system/emergency_exit.hpp"

namespace host {
namespace {

// mkstemp's letters; the part before them marks the file as a temporary
// and names the process that made it.
constexpr std::string_view random_part = "XXXXXX";
constexpr std::string_view earlier_name_tail = ".new";

std::filesystem::path folder_of(const std::filesystem::path& target)
{
    // A bare name such as DSET has an empty parent path, which could not be opened as a folder.
    const auto parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// ".DSET.new": also the fixed name that earlier versions wrote to.
std::string temporary_stem(const std::filesystem::path& target)
{
    return "." + target.filename().string() + std::string(earlier_name_tail);
}

bool all_of_kind(std::string_view text, int (*is_kind)(int))
{
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [is_kind](char c) { return is_kind(static_cast<unsigned char>(c)) != 0; });
}

// Whether `entry` is a temporary of a run that has ended: the fixed name of
// earlier versions, or "STEM.PID.XXXXXX" of a process that is gone.
bool is_stale_temporary_name(std::string_view entry, std::string_view stem)
{
    if (!entry.starts_with(stem)) {
        return false;
    }
    const auto tail = entry.substr(stem.size());
    if (tail.empty()) {
        return true;
    }
    // For .DSET.new.1234.aB3xYz the tail is .1234.aB3xYz, so the second dot is at 5, the process
    // number is 1234 and the letters are aB3xYz.
    const auto second_dot = tail.find('.', 1);
    if (tail.front() != '.' || second_dot == std::string_view::npos) {
        return false;
    }
    const auto pid_text = tail.substr(1, second_dot - 1);
    const auto letters = tail.substr(second_dot + 1);
    if (!all_of_kind(pid_text, std::isdigit) || pid_text.size() > 9 || letters.size() != random_part.size() ||
        !all_of_kind(letters, std::isalnum)) {
        return false;
    }
    // At most nine digits get this far, so the number fits a 32-bit pid_t and stol cannot
    // overflow.
    const auto maker = static_cast<pid_t>(std::stol(std::string(pid_text)));
    // Signal 0 only asks whether the process exists. EPERM means that it does, under another user,
    // so ESRCH alone counts as gone.
    return maker != ::getpid() && ::kill(maker, 0) != 0 && errno == ESRCH;
}

int sync_folder(const std::filesystem::path& folder)
{
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

TemporaryBeside::TemporaryBeside(const std::filesystem::path& target) : target_(target)
{
    std::string name = (folder_of(target) /
                        (temporary_stem(target) + "." + std::to_string(::getpid()) + "." + std::string(random_part)))
                           .string();
    // Lives until the constructor returns, so that it spans both making the file and registering
    // it.
    const SignalsHeld held;
    fd_ = UniqueFd(::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd_.valid()) {
        error_ = errno;
        return;
    }
    path_ = name;
    cleanup_slot_ = remember_temporary_file(path_.c_str());
}

TemporaryBeside::~TemporaryBeside()
{
    if (!placed_ && !path_.empty()) {
        fd_.reset();
        ::unlink(path_.c_str());
    }
    forget_temporary_file(cleanup_slot_);
}

int TemporaryBeside::take_mode(mode_t mode)
{
    // The mask drops the file type, so a whole st_mode may be passed: 0100644 becomes 0644.
    return ::fchmod(fd_.get(), mode & 07777) == 0 ? 0 : errno;
}

void TemporaryBeside::take_owner(uid_t owner, gid_t group)
{
    if (::fchown(fd_.get(), owner, group) != 0 && errno == EPERM) {
        // A plain user may still give it a group of its own.
        std::ignore = ::fchown(fd_.get(), static_cast<uid_t>(-1), group);
    }
}

int TemporaryBeside::put_in_place()
{
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    while (::fsync(fd_.get()) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    if (const int error = fd_.close_now(); error != 0) {
        return error;
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    placed_ = true;
    forget_temporary_file(cleanup_slot_);
    cleanup_slot_ = -1;
    // An error from here comes after the target has already been replaced.
    return sync_folder(folder_of(target_));
}

mode_t mode_for_new_file(mode_t mode)
{
    // The umask can be read only by setting it, so it is put back at once; 0666 under a umask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & ~mask;
}

void remove_stale_temporaries(const std::filesystem::path& target)
{
    const std::unique_ptr<DIR, CloseFolder> folder(::opendir(folder_of(target).c_str()));
    if (!folder) {
        return;
    }
    const std::string stem = temporary_stem(target);
    // Belongs to the DIR, which closes it. Looking and unlinking through it stay in this folder
    // even if its path is renamed meanwhile.
    const int folder_fd = ::dirfd(folder.get());
    while (const dirent* entry = ::readdir(folder.get())) {
        if (!is_stale_temporary_name(entry->d_name, stem)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            ::unlinkat(folder_fd, entry->d_name, 0);
        }
    }
}

}  // namespace host
