/*
 * Keeps one short record of where the next label goes, in a file reached through the store the
 * caller hands in. Reading has three outcomes: no file gives neither mark nor fault, a good record
 * gives the mark, and anything else gives a fault with a detail text. Writing opens, writes and
 * commits in that order and stops at the first error. Both sides turn the store's error numbers
 * into a fault and a message through the same two helpers.
 */
#include "viewer/next_place_file.hpp"

#include <array>
#include <cerrno>
#include <cstring>

namespace viewer {
namespace {

using machine::DeviceFault;

// A record is one short line; anything much longer is not one.
constexpr std::size_t longest_record = 256;

std::string detail_of(int error)
{
    const std::string name(next_place_file_name);
    return error == machine::not_a_regular_file ? name + ": not a regular file" : name + ": " + std::strerror(error);
}

DeviceFault fault_of(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return DeviceFault::write_protected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DeviceFault::disk_full;
    default: return DeviceFault::general_failure;
    }
}

}  // namespace

NextPlaceRead read_next_place(machine::FileStore& files)
{
    auto opened = files.open_input(next_place_file_name);
    if (opened.error == ENOENT) {
        return {};
    }
    if (opened.error != 0) {
        return {std::nullopt, fault_of(opened.error), detail_of(opened.error)};
    }
    std::string text;
    std::array<std::uint8_t, 128> chunk{};
    for (;;) {
        const auto read = opened.file->read(chunk);
        if (read.error != 0) {
            return {std::nullopt, fault_of(read.error), detail_of(read.error)};
        }
        // The size is tested before the append, so a text of exactly 256 bytes still gets one more
        // read, which tells a full record from a longer file. At most 256 + 128 = 384 bytes are
        // held, however large the file is.
        if (read.count == 0 || text.size() > longest_record) {
            break;
        }
        text.append(reinterpret_cast<const char*>(chunk.data()), read.count);
    }
    auto mark = text.size() <= longest_record ? parse_next_place(text) : std::nullopt;
    if (!mark) {
        return {std::nullopt, DeviceFault::general_failure,
                std::string(next_place_file_name) + ": no stock, place and sheet; see --start"};
    }
    return {std::move(mark), DeviceFault::none, {}};
}

NextPlaceWritten write_next_place(machine::FileStore& files, const SheetMark& mark)
{
    auto opened = files.open_output(next_place_file_name);
    if (opened.error != 0) {
        return {fault_of(opened.error), detail_of(opened.error)};
    }
    const std::string record = next_place_record(mark);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    if (const int error = opened.file->write(bytes); error != 0) {
        return {fault_of(error), detail_of(error)};
    }
    if (const auto committed = opened.file->commit(); committed.error != 0) {
        const std::string lost = committed.old_file_lost ? " (and the old one is lost)" : "";
        return {fault_of(committed.error), detail_of(committed.error) + lost};
    }
    return {};
}

}  // namespace viewer
