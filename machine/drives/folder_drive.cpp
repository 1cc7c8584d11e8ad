/*
 * Presents an open host folder as a drive. begin_search reads the whole folder into listing_, and
 * next_entry then walks that list by index, so a search must begin before its entries are asked
 * for. Each free_space call asks the file system afresh.
 */
#include "machine/drives/folder_drive.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

#include "machine/drives/folder_listing.hpp"
#include "machine/drives/free_space_figures.hpp"
#include "machine/drives/host_faults.hpp"
#include "machine/drives/host_short_names.hpp"

namespace machine {
namespace {

std::uint64_t saturated_product(std::uint64_t a, std::uint64_t b)
{
    // Dividing first avoids the overflow: with b = 4096 the limit is 2^52 - 1, so a = 2^52 gives
    // the maximum instead of wrapping to 0.
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                        : a * b;
}

}  // namespace

FolderDrive::FolderDrive(UniqueFd folder) : folder_(std::move(folder)) {}

DiskResult<FreeSpace> FolderDrive::free_space()
{
    struct statvfs info {};
    if (::fstatvfs(folder_.get(), &info) != 0) {
        return {{}, fault_of_read_error(errno)};
    }
    return {free_space_of_bytes(saturated_product(info.f_bavail, info.f_frsize))};
}

DeviceFault FolderDrive::begin_search()
{
    listing_.clear();
    const auto names = folder_names(folder_.get());
    if (!names.ok()) {
        return names.fault;
    }
    // Tails depend on the other names, so the whole list is named at once, before entries without
    // a value are dropped.
    const std::vector<ShortName> short_names = short_names_for(names.value);
    for (std::size_t i = 0; i < names.value.size(); ++i) {
        const auto entry = folder_entry(folder_.get(), names.value[i], short_names[i]);
        if (!entry.ok()) {
            return entry.fault;
        }
        if (entry.value) {
            listing_.push_back(*entry.value);
        }
    }
    return DeviceFault::none;
}

DiskResult<std::optional<Drive::ListedEntry>> FolderDrive::next_entry(std::size_t position)
{
    if (position >= listing_.size()) {
        return {};
    }
    return {ListedEntry{listing_[position], position + 1}};
}

}  // namespace machine
