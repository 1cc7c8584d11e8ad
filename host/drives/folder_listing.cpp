/*
 * Lists a host folder and turns its entries into DOS directory entries. folder_names gathers the
 * names in one pass and sorts them; folder_entry looks at one name afresh and builds its
 * attributes, stamp and size from a stat and an access check. Both work relative to an open folder
 * descriptor, which they leave open. Helpers hand host errors up, in errno or as a return value,
 * to these two, which turn them into device faults.
 */
#include "host/drives/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include "host/drives/dos_date_time.hpp"
#include "host/drives/host_faults.hpp"
#include "machine/dos_attributes.hpp"

namespace host {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// A stream of its own over the folder, so each listing starts at the top.
UniqueDir open_stream(int folder)
{
    // Opening "." anew gives a read position of its own; a duplicate of the descriptor would share
    // the caller's.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds, so it is closed here. The
        // close may change errno, which folder_names still has to turn into a fault.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return UniqueDir(dir);
}

bool is_dot_or_dot_dot(std::string_view name)
{
    return name == "." || name == "..";
}

std::uint8_t attributes_of(int folder, const std::string& name, const struct stat& info)
{
    std::uint8_t attributes = S_ISDIR(info.st_mode) ? machine::attribute::directory : machine::attribute::archive;
    if (name.starts_with('.')) {
        attributes |= machine::attribute::hidden;
    }
    // With flags 0 the check goes by the real user ID and follows links. Whatever makes it fail, a
    // link that leads nowhere included, marks the entry read-only.
    if (::faccessat(folder, name.c_str(), W_OK, 0) != 0) {
        attributes |= machine::attribute::read_only;
    }
    return attributes;
}

std::uint32_t size_of(const struct stat& info)
{
    if (S_ISDIR(info.st_mode) || info.st_size <= 0) {
        return 0;
    }
    // The limit is applied in 64 bits, before narrowing: otherwise a file of 4 GiB and 10 bytes
    // would show as 10 bytes.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), std::numeric_limits<std::uint32_t>::max()));
}

// The entry's own data, or that of the link itself for a link that leads
// nowhere.
int stat_entry(int folder, const std::string& name, struct stat& info)
{
    if (::fstatat(folder, name.c_str(), &info, 0) == 0) {
        return 0;
    }
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace

machine::DiskResult<std::vector<std::string>> folder_names(int folder)
{
    const UniqueDir dir = open_stream(folder);
    if (!dir) {
        return {{}, fault_of_open_error(errno)};
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end;
        // clearing it before each call lets the check after the loop tell the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            break;
        }
        if (!is_dot_or_dot_dot(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    if (errno != 0) {
        return {{}, fault_of_read_error(errno)};
    }
    std::sort(names.begin(), names.end());
    return {std::move(names)};
}

machine::DiskResult<std::optional<machine::DirectoryEntry>> folder_entry(int folder, const std::string& name,
                                                                         const machine::ShortName& short_name)
{
    struct stat info {};
    if (const int error = stat_entry(folder, name, info); error != 0) {
        // An entry removed since the folder was listed is passed over; any
        // other failure (no search right on the folder, an I/O error) is a
        // fault, not an empty disk.
        const bool gone = error == ENOENT || error == ENOTDIR;
        return gone ? machine::DiskResult<std::optional<machine::DirectoryEntry>>{}
                    : machine::DiskResult<std::optional<machine::DirectoryEntry>>{
                          {}, machine::DeviceFault::general_failure};
    }
    const DosStamp stamp = dos_stamp_of_local(info.st_mtim.tv_sec);
    return {
        machine::DirectoryEntry{short_name, attributes_of(folder, name, info), stamp.time, stamp.date, size_of(info)}};
}

}  // namespace host
