// A drive that shows a host folder as the root directory of a disk. Every
// search takes a fresh listing: every entry except "." and "..", in the
// order of the host names (byte by byte), under 8.3 names made as in
// host_short_names.hpp. Only the names are read at the start of a search;
// each entry is named and looked at when the search reaches it.
// Attributes: directory 10h, archive 20h for anything else; hidden 02h for a
// name that begins with a dot; read-only 01h where this process may not
// write the entry. Date and time are the modification
// time in local time (dos_date_time.hpp); a directory has size 0 and a file
// over 4 GiB the size FFFFFFFFh.
//
// The whole tree (whole_tree): every folder below as well, each listed as
// the root is, breadth first; a link is listed as what it leads to but never
// followed into, and a folder met twice (a bind mount) is read once. A
// folder that cannot be read gives a note. A file's bytes are read only from
// a regular file, never a device or FIFO that took its name.
//
// Free space: what statvfs leaves to unprivileged users, in the figures of
// free_space_of_bytes (512-byte sectors, clusters of up to 16384 sectors, at
// most 32767 of them).
#pragma once

#include <cerrno>  // for unique_fd.hpp, which uses errno
#include <string>
#include <vector>

#include "host/drives/host_short_names.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/drive.hpp"

namespace host {

class FolderDrive final : public machine::Drive {
public:
    // `folder` is an open descriptor of the directory.
    explicit FolderDrive(UniqueFd folder);

    [[nodiscard]] machine::DiskResult<machine::FreeSpace> free_space() override;
    [[nodiscard]] bool walks_tree() const override { return true; }
    [[nodiscard]] machine::DiskResult<machine::DiskTree> whole_tree() override;
    [[nodiscard]] machine::DiskResult<machine::FileBytes> file_bytes(const machine::TreeEntry& file,
                                                                     std::size_t most) override;

protected:
    machine::DeviceFault begin_search() override;
    machine::DiskResult<std::optional<ListedEntry>> next_entry(std::size_t position) override;

private:
    UniqueFd folder_;
    std::vector<std::string> names_;  // of the last search, sorted
    ShortNamer namer_;                // over names_
    // The host path, from the folder, of each entry of the last whole_tree,
    // by its locator.
    std::vector<std::string> host_paths_;
};

}  // namespace host
