/*
 * Loads the lines of the next-place file and changes them for one destination, either its mark or
 * its kept offset. Both writers go through the same sequence of read, change, write and commit,
 * under the caller's lock when there is one. Errors of the file store come back as a DeviceFault
 * with a line of detail, while a file that does not exist yet is no error.
 */
#include "viewer/sheets/next_place_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>

namespace viewer {
namespace {

using machine::DeviceFault;

// A line is short; a file of far more than the destinations and stocks of
// one folder is not LABELS.NXT.
constexpr std::size_t longest_file = std::size_t{16} * 1024;

std::string detail_of(int error)
{
    const std::string name(next_place_file_name);
    return error == machine::not_a_regular_file ? name + ": not a regular file" : name + ": " + std::strerror(error);
}

DeviceFault fault_of(int error)
{
    switch (error) {
    case machine::not_a_regular_file:
    case EACCES:
    case EPERM: return DeviceFault::access_refused;
    case EROFS: return DeviceFault::write_protected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DeviceFault::disk_full;
    default: return DeviceFault::general_failure;
    }
}

}  // namespace

NextPlaceRead read_next_places(machine::FileStore& files)
{
    auto opened = files.open_input(next_place_file_name);
    if (opened.error == ENOENT) {
        return {};
    }
    if (opened.error != 0) {
        return {std::nullopt, fault_of(opened.error), detail_of(opened.error)};
    }
    std::string text;
    std::array<std::uint8_t, 512> chunk{};
    for (;;) {
        const auto read = opened.file->read(chunk);
        if (read.error != 0) {
            return {std::nullopt, fault_of(read.error), detail_of(read.error)};
        }
        // The size is tested before a chunk is added, so text holds at most 16384 + 512 = 16896
        // bytes however long the file is. A text past the limit is then refused without being
        // parsed.
        if (read.count == 0 || text.size() > longest_file) {
            break;
        }
        text.append(reinterpret_cast<const char*>(chunk.data()), read.count);
    }
    auto lines = text.size() <= longest_file ? parse_next_places(text) : std::nullopt;
    if (!lines) {
        return {std::nullopt, DeviceFault::general_failure,
                std::string(next_place_file_name) + ": no stock, place and sheet; see --start"};
    }
    return {std::move(lines), DeviceFault::none, {}};
}

namespace {

// The file's lines changed by `change`, written whole under the lock.
template <typename Change>
NextPlaceWritten rewrite(machine::FileStore& files, const NextPlaceLock& lock, Change change)
{
    // Taken before the file is read and held until the function returns, so that another run using
    // the same lock cannot change the lines between the read and the commit. An empty `lock` means
    // that no lock is taken.
    std::optional<host::UniqueFd> held;
    if (lock) {
        held = lock();
        if (!held) {
            return {DeviceFault::sharing_violation, std::string(next_place_file_name) + ": held by another run"};
        }
    }
    // Lines that cannot be read or parsed count as none, just as for a missing file, so the new
    // file then starts from an empty list.
    auto lines = read_next_places(files).lines.value_or(std::vector<PlaceLine>{});
    change(lines);
    auto opened = files.open_output(next_place_file_name);
    if (opened.error != 0) {
        return {fault_of(opened.error), detail_of(opened.error)};
    }
    const std::string text = next_places_text(lines);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const int error = opened.file->write(bytes); error != 0) {
        return {fault_of(error), detail_of(error)};
    }
    // Success is reported only after the commit, and a failed one also says whether the previous
    // file is gone.
    if (const auto committed = opened.file->commit(); committed.error != 0) {
        const std::string lost = committed.old_file_lost ? " (and the old one is lost)" : "";
        return {fault_of(committed.error), detail_of(committed.error) + lost};
    }
    return {};
}

}  // namespace

NextPlaceWritten write_next_place(machine::FileStore& files, std::string_view destination, const SheetMark& mark,
                                  const NextPlaceLock& lock)
{
    return rewrite(files, lock, [&](std::vector<PlaceLine>& lines) { set_mark(lines, destination, mark); });
}

NextPlaceWritten write_kept_offset(machine::FileStore& files, std::string_view destination,
                                   const std::optional<std::string>& offset, const NextPlaceLock& lock)
{
    return rewrite(files, lock, [&](std::vector<PlaceLine>& lines) { keep_offset(lines, destination, offset); });
}

}  // namespace viewer
