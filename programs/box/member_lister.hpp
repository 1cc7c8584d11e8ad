// The catalogue's lister of archive members, as the programs wire it: the
// host's reader of archive directories (host/drives/archive_members.hpp),
// its listing in the record's form; and its reader of one member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "box/disk_record.hpp"
#include "host/drives/archive_members.hpp"

namespace programs {

// A member that is itself an archive is told by the members of it that name
// it; those name it as the archive they sit in.
[[nodiscard]] inline box::MemberListing list_members(std::span<const std::uint8_t> bytes)
{
    auto listing = host::list_archive(bytes);
    box::MemberListing found{std::move(listing.kind), {}, listing.truncated, std::move(listing.problem)};
    std::set<std::string> inner_archives;
    for (const auto& member : listing.members) {
        if (!member.inner_archive.empty()) {
            inner_archives.insert(member.inner_archive);
        }
    }
    found.members.reserve(listing.members.size());
    for (auto& member : listing.members) {
        const bool holds_members = !member.folder && inner_archives.contains(member.path);
        found.members.push_back({std::move(member.inner_archive), std::move(member.path), member.size, member.dos_date,
                                 member.dos_time, member.folder, holds_members});
    }
    return found;
}

// The catalogue's reader of one member, for a description inside an archive.
[[nodiscard]] inline std::optional<std::string> read_member(std::span<const std::uint8_t> archive,
                                                            std::string_view path, std::size_t most)
{
    return host::read_member(archive, path, most);
}

}  // namespace programs
