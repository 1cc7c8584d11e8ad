// Our own readers of the member headers of two DOS archivers that libarchive
// does not read: ARC (and PAK, which writes the same headers) and ARJ. They
// walk the headers only, never decompress, and check every field against the
// bytes they were given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/drives/archive_members.hpp"

namespace host {

// A member as a header reader found it, with its bytes when the archive
// holds them without compression (and whole).
struct HeaderMember {
    ArchiveMember member;
    std::optional<std::span<const std::uint8_t>> stored;
};

struct HeaderListing {
    std::vector<HeaderMember> members;
    bool truncated = false;  // more than `most_members`
    std::string problem;
};

// The CRC-32 of ARJ's headers (and ZIP's and 7-Zip's): polynomial
// 0xEDB88320, started and ended with all bits set.
[[nodiscard]] std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// Whether the bytes begin as an ARC archive does: its 0x1A mark, a method
// byte it knows and a name ended within its 13 bytes, or the end mark alone.
[[nodiscard]] bool looks_like_arc(std::span<const std::uint8_t> bytes);
// The members of an ARC or PAK archive: files (methods 1-19), the folders of
// ARC 6 (method 30) with the members inside them; informational and control
// items skipped. Reading stops at the end mark, at the first byte that is no
// header (a problem) and after `most_members`.
[[nodiscard]] HeaderListing list_arc(std::span<const std::uint8_t> bytes, std::size_t most_members);

// Where the ARJ archive's main header begins: at the start, or inside a
// self-extracting DOS program; nothing when no header with a sound CRC-32 is
// found there.
[[nodiscard]] std::optional<std::size_t> arj_start(std::span<const std::uint8_t> bytes);
// The members of the ARJ archive whose main header is at `start`: each file
// header after it, its CRC-32 checked (a header that fails stops the reading
// as a problem), extended headers skipped, volume labels left out.
[[nodiscard]] HeaderListing list_arj(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t most_members);

}  // namespace host
