/*
 * Presents a host folder as a drive with DOS names, in two independent ways. A search takes the
 * root's names once in begin_search, and next_entry then steps through that snapshot by position.
 * whole_tree instead walks all levels breadth first within bounds on entries and depth, and
 * records for each entry a host path that file_bytes later uses to open it. Paths are opened
 * relative to the one folder descriptor the drive holds. Troubles below the root become notes in
 * the tree, while a root that cannot be read fails the whole walk.
 */
#include "host/drives/folder_drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <set>
#include <utility>

#include "host/drives/folder_listing.hpp"
#include "host/drives/free_space_figures.hpp"
#include "host/drives/host_faults.hpp"
#include "host/system/regular_file.hpp"
#include "machine/dos_attributes.hpp"
#include "machine/short_name.hpp"

namespace host {
namespace {

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b)
{
    // Dividing first finds the overflow without causing it: 2^53 blocks of 4096 bytes would be
    // 2^65, so the result stays at the largest 64-bit value instead of wrapping to 0.
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

struct QueuedFolder {
    std::string path;       // DOS form
    std::string host_path;  // from the drive's folder
    std::size_t depth = 0;  // of the folder itself
};

// Lists one open folder into `tree`; false when its names cannot be read.
class FolderWalk {
public:
    FolderWalk(machine::DiskTree& tree, std::vector<std::string>& host_paths) : tree_(tree), host_paths_(host_paths) {}

    machine::DiskResult<bool> list(int fd, const QueuedFolder& folder, std::deque<QueuedFolder>& queue)
    {
        struct stat own {};
        // Device and inode together identify a folder whatever path led to it, so one reachable by
        // two paths is read once and a loop ends. When fstat fails, the folder is listed without
        // this check.
        if (::fstat(fd, &own) == 0 && !seen_.insert({own.st_dev, own.st_ino}).second) {
            tree_.notes.push_back(folder.path + ": the same folder as one read already, not read again");
            return {true};
        }
        auto names = folder_names(fd);
        if (!names.ok()) {
            return {false, names.fault, names.detail};
        }
        ShortNamer namer(names.value);
        for (std::size_t i = 0; i < names.value.size(); ++i) {
            const std::string& name = names.value[i];
            const auto entry = folder_entry(fd, name, namer.name_of(i));
            if (!entry.ok()) {
                tree_.notes.push_back(joined(folder.path, machine::name_text(namer.name_of(i))) +
                                      ": cannot be looked at");
                continue;
            }
            if (!entry.value) {
                continue;
            }
            // Tested before the entry is added, so a tree of exactly the bound does not count as
            // cut short; only one more entry sets the flag. The result is still true, as the names
            // themselves were readable.
            if (tree_.entries.size() == machine::tree_entry_bound) {
                tree_.entry_bound_reached = true;
                return {true};
            }
            const std::string path = joined(folder.path, machine::name_text(entry.value->name));
            const std::string host_path = folder.host_path.empty() ? name : folder.host_path + "/" + name;
            // The locator is the size of host_paths_ before the push below, which makes it the
            // index of this entry's own path. The two pushes must stay paired.
            tree_.entries.push_back({path, *entry.value, host_paths_.size()});
            host_paths_.push_back(host_path);
            if ((entry.value->attributes & machine::attribute::directory) != 0) {
                queue_folder(fd, name, {path, host_path, folder.depth + 1}, queue);
            }
        }
        return {true};
    }

private:
    static std::string joined(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : folder + "\\" + name;
    }

    void queue_folder(int fd, const std::string& name, QueuedFolder folder, std::deque<QueuedFolder>& queue)
    {
        struct stat info {};
        // The entry stays in the tree as a directory, but a symbolic link is not descended into,
        // which could lead outside the drive's folder.
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
            tree_.notes.push_back(folder.path + ": a link, not followed");
            return;
        }
        // The root has depth 0, so with a bound of 8 a folder at depth 7 is still read and one at
        // depth 8 is only listed.
        if (folder.depth >= machine::tree_depth_bound) {
            tree_.depth_bound_reached = true;
            tree_.notes.push_back(folder.path + ": not read, deeper than " + std::to_string(machine::tree_depth_bound) +
                                  " levels");
            return;
        }
        queue.push_back(std::move(folder));
    }

    machine::DiskTree& tree_;
    std::vector<std::string>& host_paths_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

FolderDrive::FolderDrive(UniqueFd folder) : folder_(std::move(folder)) {}

machine::DiskResult<machine::FreeSpace> FolderDrive::free_space()
{
    struct statvfs info {};
    if (::fstatvfs(folder_.get(), &info) != 0) {
        return {{}, fault_of_read_error(errno)};
    }
    return {free_space_of_bytes(saturated_product(info.f_bavail, info.f_frsize))};
}

machine::DeviceFault FolderDrive::begin_search()
{
    auto names = folder_names(folder_.get());
    // On a fault the list becomes empty, so a later next_entry finds nothing rather than names of
    // an earlier search.
    names_ = names.ok() ? std::move(names.value) : std::vector<std::string>{};
    namer_ = ShortNamer(names_);
    return names.fault;
}

// An entry is named and looked at only when the search reaches it: a reader
// that stops after the first entries costs the same in any large folder.
machine::DiskResult<std::optional<machine::Drive::ListedEntry>> FolderDrive::next_entry(std::size_t position)
{
    for (std::size_t i = position; i < names_.size(); ++i) {
        const auto entry = folder_entry(folder_.get(), names_[i], namer_.name_of(i));
        if (!entry.ok()) {
            return {{}, entry.fault};
        }
        if (entry.value) {
            // The position handed back is that of the next name to try. If name 0 gives no entry
            // and name 1 does, a search from 0 returns name 1 with position 2.
            return {ListedEntry{*entry.value, i + 1}};
        }
    }
    return {};
}

machine::DiskResult<machine::DiskTree> FolderDrive::whole_tree()
{
    machine::DiskTree tree;
    // Locators index this list, so a new walk replaces the meaning of those from the walk before.
    host_paths_.clear();
    FolderWalk walk(tree, host_paths_);
    std::deque<QueuedFolder> queue;
    if (const auto root = walk.list(folder_.get(), {"", "", 0}, queue); !root.ok()) {
        return {{}, root.fault, root.detail};
    }
    // Taken before any subfolder is read, so the root's own entries are exactly the first
    // root_count of the tree.
    tree.root_count = tree.entries.size();
    while (!queue.empty() && !tree.entry_bound_reached) {
        const QueuedFolder folder = std::move(queue.front());
        queue.pop_front();
        // The queue holds paths, not descriptors, so a wide tree does not use up open files.
        // O_NOFOLLOW refuses a folder replaced by a link since it was queued.
        const UniqueFd fd(
            ::openat(folder_.get(), folder.host_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid() || !walk.list(fd.get(), folder, queue).value) {
            tree.notes.push_back(folder.path + ": the folder cannot be read");
        }
    }
    return {std::move(tree)};
}

machine::DiskResult<machine::FileBytes> FolderDrive::file_bytes(const machine::TreeEntry& file, std::size_t most)
{
    if (file.locator >= host_paths_.size()) {
        return {{}, machine::DeviceFault::general_failure, "no such file in the last walk"};
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked
    // on the descriptor itself, so it is the opened file that is judged.
    const UniqueFd fd(::openat(folder_.get(), host_paths_[file.locator].c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        return {{}, machine::DeviceFault::general_failure, std::strerror(errno)};
    }
    if (regular_file_refusal(info) != 0) {
        return {{}, machine::DeviceFault::general_failure, "not a regular file"};
    }
    machine::FileBytes read;
    read.bytes.resize(most);
    std::size_t done = 0;
    while (done < most) {
        const ssize_t got = ::read(fd.get(), read.bytes.data() + done, most - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {{}, fault_of_read_error(errno), std::strerror(errno)};
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    read.bytes.resize(done);
    char more = 0;
    // With `most` at 512, a file of 300 bytes ended early and is whole; at 512 bytes the extra
    // read returns 0, also whole; at 513 it returns 1, and the file counts as cut.
    read.whole = done < most || ::read(fd.get(), &more, 1) == 0;
    return {std::move(read)};
}

}  // namespace host
