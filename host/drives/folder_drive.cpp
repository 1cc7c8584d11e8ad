#include "host/drives/folder_drive.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

#include "host/drives/folder_listing.hpp"
#include "host/drives/free_space_figures.hpp"
#include "host/drives/host_faults.hpp"

namespace host {
namespace {

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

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
            return {ListedEntry{*entry.value, i + 1}};
        }
    }
    return {};
}

}  // namespace host
