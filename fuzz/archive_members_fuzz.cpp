// Feeds arbitrary bytes to the archive member listing, as the whole archive,
// with the bounds set low so that inputs reach them, then reads the first
// member it listed and FILE_ID.DIZ. Any crash or sanitizer report is a fault,
// and so is a listing past its bounds, a member of no kind of archive, a
// member's bytes past what was asked for, or a listing that differs when made
// twice.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/drives/archive_members.hpp"

namespace {

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

constexpr std::size_t most_bytes = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const host::ArchiveBounds bounds{.members = 64, .path_bytes = 96, .archive_bytes = 1u << 20};
    const host::ArchiveListing listing = host::list_archive(bytes, bounds);
    check(listing.members.size() <= bounds.members);
    check(!listing.kind.empty() || listing.members.empty());
    for (const host::ArchiveMember& member : listing.members) {
        check(member.path.size() <= bounds.path_bytes);
        check(member.inner_archive.size() <= bounds.path_bytes);
        check(member.unsafe_path == host::unsafe_member_path(member.path) || member.path.size() == bounds.path_bytes);
    }
    const host::ArchiveListing again = host::list_archive(bytes, bounds);
    check(again.kind == listing.kind && again.members == listing.members && again.problem == listing.problem);

    if (!listing.members.empty()) {
        const auto first = host::read_member(bytes, listing.members.front().path, most_bytes);
        check(!first || first->size() <= most_bytes);
    }
    const auto description = host::read_member(bytes, "FILE_ID.DIZ", most_bytes);
    check(!description || description->size() <= most_bytes);
    return 0;
}
