// The members of an archive, listed from its own directory or headers and
// never extracted: ZIP (self-extracting ones too), LZH/LHA, CAB, RAR, 7-Zip
// and TAR through libarchive, loaded from libarchive.so.13 when first used;
// ARC/PAK and ARJ by our own readers of their member headers. The kind is
// told by content, not by name.
//
// One level deep: a member that is itself an archive and is stored without
// compression, so that its bytes lie in the outer archive as they are, is
// listed too, each of its members naming it in `inner_archive`. A compressed
// inner archive is a member only. Every bound of ArchiveBounds holds for the
// inner members too; a listing past one keeps what was read and says
// `truncated`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ArchiveMember {
    // Inside the archive, '/' between folders, as the archive names it (a
    // folder without its closing '/'); control bytes kept as they are, a ".."
    // or absolute path kept as text but flagged.
    std::string path;
    std::uint64_t size = 0;      // uncompressed, as the archive's directory says
    std::uint16_t dos_date = 0;  // DOS date and time words
    std::uint16_t dos_time = 0;
    bool folder = false;
    bool unsafe_path = false;  // absolute, or holds a ".." part
    // For a member of an archive inside this one: the inner archive's path in
    // this one; empty otherwise.
    std::string inner_archive;
    friend bool operator==(const ArchiveMember&, const ArchiveMember&) = default;
};

struct ArchiveListing {
    std::string kind;                    // "zip", "lha", "arc", "arj", "cab", "rar", "7z", "tar"; empty when no archive
    std::vector<ArchiveMember> members;  // in the archive's own order
    bool truncated = false;              // past a bound: what was read is kept
    std::string problem;                 // a damaged archive: why the rest could not be read
};

struct ArchiveBounds {
    std::size_t members = 4096;               // members listed, inner ones counted too
    std::size_t path_bytes = 1024;            // a longer path is cut to this
    std::uint64_t archive_bytes = 64u << 20;  // of a larger archive only the first bytes are read
};

[[nodiscard]] ArchiveListing list_archive(std::span<const std::uint8_t> bytes, const ArchiveBounds& bounds = {});

// The bytes of one small member (for FILE_ID.DIZ or DESC.SDI descriptions),
// at most `most` of them, decompressed where the reader can; nothing when it
// cannot or the archive holds no member of that path.
[[nodiscard]] std::optional<std::string> read_member(std::span<const std::uint8_t> archive, std::string_view path,
                                                     std::size_t most);

// Whether a member's path is absolute (a leading '/' or '\', or a drive
// letter) or holds a ".." part between '/' or '\'.
[[nodiscard]] bool unsafe_member_path(std::string_view path);

}  // namespace host
