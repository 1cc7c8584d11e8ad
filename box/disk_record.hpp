// One disk of the box catalogue: what a label run, or tagbox add, knew of
// the disk when it was done with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace box {

// How the disk's run ended. `added`: recorded by tagbox add, without a label.
enum class Outcome { labelled, skipped, error, added };

[[nodiscard]] std::string_view outcome_name(Outcome outcome);
[[nodiscard]] std::optional<Outcome> outcome_named(std::string_view name);

// A root-directory entry as the directory reader gave it: the name and
// extension without their blanks (the UTF-8 of the glyphs of their code
// page 437 bytes, cp437_text.hpp), the DOS date and time words, the
// attribute byte.
struct DiskEntry {
    std::string name;
    std::string ext;
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint8_t attributes = 0;
    friend bool operator==(const DiskEntry&, const DiskEntry&) = default;
};

// An entry of the disk's whole tree, root entries included: its path from
// the root in DOS form ("GAMES\DOOM\DOOM.EXE", the UTF-8 of the glyphs of its
// code page 437 bytes), the figures of its directory entry, and the SHA-256
// of a file's bytes (64 hex digits; empty for a folder, a volume label, or a
// file whose bytes could not be read whole).
struct TreeFile {
    std::string path;
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint8_t attributes = 0;
    std::string sha256;
    friend bool operator==(const TreeFile&, const TreeFile&) = default;
};

// A member of an archive file on the disk (a ZIP, an LZH...): the archive's
// path on the disk as a TreeFile's, the member's path inside it as the
// archive stores it (host bytes), its size, DOS date and time, whether it is
// a folder and whether it is itself an archive.
struct ArchiveMember {
    std::string archive_path;
    std::string path;
    std::uint64_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    bool folder = false;
    bool inner_archive = false;
    friend bool operator==(const ArchiveMember&, const ArchiveMember&) = default;
};

// What a lister of archives found in one file's bytes: its kind ("zip",
// "lha"...; empty when the bytes are no archive), its members with
// `archive_path` empty for the file itself or the path inside it of the
// inner archive that holds them, whether a bound cut the listing short, and
// why a damaged archive could not be read to its end.
struct MemberListing {
    std::string kind;
    std::vector<ArchiveMember> members;
    bool truncated = false;
    std::string problem;
};

// Lists the members of an archive from its bytes (the program's wiring gives
// it; none: the archives on a disk are not listed).
using MemberLister = std::function<MemberListing(std::span<const std::uint8_t> bytes)>;

// Reads the member of an archive at `path` (as its listing names it) from the
// archive's bytes, at most `most` bytes of it; nothing when it cannot.
using MemberReader = std::function<std::optional<std::string>(std::span<const std::uint8_t> archive,
                                                              std::string_view path, std::size_t most)>;

// What a record holds of the disk beyond its root listing: nothing more (a
// record made before the catalogue kept trees), the root alone in `tree` (a
// real device, read only when asked), or the whole tree.
enum class TreeScope { none, root, whole };

[[nodiscard]] std::string_view tree_scope_name(TreeScope scope);
[[nodiscard]] std::optional<TreeScope> tree_scope_named(std::string_view name);

struct DiskRecord {
    // Made at the station, once for each record: a server store recognises
    // a record sent twice by it.
    std::string record_key;
    std::string program;  // tagscr21, tagscrsl or tagbox
    // The fields marked "host bytes" hold the host's bytes as they were, UTF-8
    // or not; the stores keep them in the form of stored_text.hpp.
    std::string station;      // the host name of the station that made it, or the name given it (host bytes)
    std::string recorded_at;  // UTC, ISO 8601: 2024-05-01T12:34:56Z
    std::string disk_name;    // as typed: the UTF-8 of its code page 437 glyphs
    Outcome outcome = Outcome::labelled;
    int error_number = 0;                      // for Outcome::error
    std::string error_detail;                  // host bytes
    std::string source_kind;                   // image, device, folder; empty when unknown
    std::string source_path;                   // host bytes
    std::optional<std::uint64_t> source_size;  // a file's
    std::string source_sha256;                 // a file's, 64 hex digits
    std::optional<std::string> volume_label;   // from the boot sector, 11 bytes
    std::optional<std::uint32_t> volume_serial;
    std::int64_t bytes_free = 0;
    int entry_count = 0;
    std::vector<DiskEntry> entries;  // in the order the label program lists them
    TreeScope tree_scope = TreeScope::none;
    // The whole tree (machine/drive.hpp's order: the root's entries first),
    // what could not be read of it and the bounds reached, one line each.
    std::vector<TreeFile> tree;
    std::string tree_notes;                 // lines ended by '\n'
    std::vector<ArchiveMember> members;     // of the archives in `tree`
    std::vector<std::uint8_t> label_bytes;  // the printer bytes of the label(s), once
    std::string printer_kind;               // epson or ibm, for a label
    // The disk's own description (FILE_ID.DIZ or DESC.SDI, disk_description.hpp)
    // as text, lines ended by '\n'; empty when it has none.
    std::string description;
    // Where the disk sits: its box (host bytes; empty: in none) and its slot
    // in the box from 1, which the store gives it when it keeps the record.
    std::string box;
    std::optional<int> slot;
    std::string note;               // tagbox note's words (host bytes); empty: none
    std::vector<std::string> tags;  // tagbox tag's, in their order (kept apart, read with the whole record)
    std::string printed_name;       // the name its label was printed with, kept at its first rename
    friend bool operator==(const DiskRecord&, const DiskRecord&) = default;
};

// A member of an archive in the order a listing of the tree shows it: after
// the entry of the tree `after` (its place in `tree`; tree.size() for an
// archive the tree does not hold), at `depth` 1 for a member of an archive
// of the tree, 2 for a member of an inner archive.
struct PlacedMember {
    std::size_t after = 0;
    std::size_t depth = 1;
    const ArchiveMember* member = nullptr;
};

// The members of `disk`, each archive's in their order after the archive's
// entry, an inner archive's after that member; those of an archive the tree
// does not hold last. Each member once.
[[nodiscard]] std::vector<PlacedMember> members_in_tree_order(const DiskRecord& disk);

// A kept disk: its record and the number the store gave it.
struct StoredDisk {
    std::int64_t number = 0;
    DiskRecord record;
};

}  // namespace box
