// The whole tree of a disk as the catalogue keeps it: each file's bytes read
// once through its drive (machine/drive.hpp file_bytes) for their SHA-256,
// and the tree's entries and notes in the record's form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "box/disk_record.hpp"
#include "machine/drive.hpp"

namespace box {

// The bytes read for the digests of one disk, at most: a disk's tree is read
// with its root, and a folder of a host may hold far more than a floppy. A
// file that would take the reading past it keeps no digest.
inline constexpr std::uint64_t digest_bound = std::uint64_t{64} << 20;

// The SHA-256 of each entry of `tree` in its order: empty for a folder, a
// volume label, a file past `bound` (a note says where the digests stopped),
// one whose bytes could not be read whole (a note says why), and for all when
// Nettle cannot be loaded.
[[nodiscard]] std::vector<std::string> file_digests(machine::Drive& drive, const machine::DiskTree& tree,
                                                    std::vector<std::string>& notes,
                                                    std::uint64_t bound = digest_bound);

// The same, and the members of each file whose bytes `lister` tells as an
// archive into `members`, in the tree's order: each names the file's path
// (a member of an inner archive: the file's path, '/' and the inner
// archive's path in it); a listing cut short or a damaged archive gives a
// note. Only a file whose digest is made is listed.
[[nodiscard]] std::vector<std::string> file_digests(machine::Drive& drive, const machine::DiskTree& tree,
                                                    std::vector<std::string>& notes, const MemberLister& lister,
                                                    std::vector<ArchiveMember>& members,
                                                    std::uint64_t bound = digest_bound);

// The record's form of a tree and its digests (paths as the UTF-8 of their
// code page 437 glyphs).
[[nodiscard]] std::vector<TreeFile> tree_files(const machine::DiskTree& tree, const std::vector<std::string>& digests);

// The notes of a tree, the bounds it reached among them, one line each.
[[nodiscard]] std::string tree_notes(const machine::DiskTree& tree, const std::vector<std::string>& more);

// The whole tree of the disk in `drive` into `disk`: its scope, entries
// with their digests, the members of its archives when `lister` is given,
// its description (disk_description.hpp; from inside an archive when
// `reader` is given too), and notes (a tree that cannot be read: a note,
// and the root entries of `disk` as the tree of scope root, without a
// description).
void read_whole_tree(machine::Drive& drive, DiskRecord& disk, const MemberLister& lister = {},
                     const MemberReader& reader = {});

}  // namespace box
