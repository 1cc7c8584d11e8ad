// The copies of a disk in the catalogue: records that hold the same disk,
// and files that several disks hold.
//
// Two records are of the same disk when they have the same image (the
// SHA-256 of the image file), or the same files with the same contents:
// the same multiset of (path, SHA-256) over the files of their trees (a
// folder or a volume label does not count; a disk without one file whose
// bytes were read has none to compare). Records without such files (made
// before trees were kept, or of a device's root alone) are compared among
// themselves by their root entries: the same names, sizes, dates and times
// (the volume label aside). The groups of each basis that share a disk are
// one group.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box/disk_record.hpp"
#include "box/store_error.hpp"

namespace box {

enum class CopyBasis { image, files, root_entries };

// The words of a basis in tagbox's lines: "the same image"...
[[nodiscard]] std::string_view copy_basis_text(CopyBasis basis);

// A group of disk numbers the store found alike on one basis; a group of
// one disk ties nothing, but says that the disk was compared on that basis.
struct AlikeDisks {
    CopyBasis basis = CopyBasis::image;
    std::vector<std::int64_t> numbers;
};

// The records of one disk: the disks (without entries or label), in the
// order recorded, and the bases that tie them, each once.
struct CopyGroup {
    std::vector<StoredDisk> disks;
    std::vector<CopyBasis> bases;
};

// The groups of alike disks joined where they share a disk: each group's
// numbers in order, the groups by their first number, with the bases that
// made each.
struct JoinedNumbers {
    std::vector<std::int64_t> numbers;
    std::vector<CopyBasis> bases;
};
[[nodiscard]] std::vector<JoinedNumbers> joined_groups(const std::vector<AlikeDisks>& alike);

// What a store tells of one disk: the disks alike with it on each of
// `bases` (each group holding the disk itself, none where it has no such
// copy), added to `found`. A store that compared other disks on the way
// (those that might have been alike) may add their groups too, a disk
// alone in a group of one: none of them is asked of that basis again.
using AlikeOfDisk = std::function<std::optional<StoreError>(std::int64_t number, std::span<const CopyBasis> bases,
                                                            std::vector<AlikeDisks>& found)>;

// The joined group that holds the disk `number`, as joined_groups() gives
// it of all the groups of the catalogue, found from that disk alone: the
// disks alike with it, then those alike with them, each disk asked only of
// the bases that have not tied it yet (a disk tied by the same files has
// the same files as the one that found it). None when it has no copy.
[[nodiscard]] std::variant<std::optional<JoinedNumbers>, StoreError> joined_group_of(std::int64_t number,
                                                                                     const AlikeOfDisk& alike);

// Where a file that several disks hold lies on one of them.
struct FilePlace {
    std::int64_t disk = 0;
    std::string disk_name;
    std::string path;  // its path in the disk's tree
};

// A file held by more than one disk, by its contents: its SHA-256, its
// size, and every place it has, by disk and place in the tree.
struct SharedFile {
    std::string sha256;
    std::uint64_t size = 0;
    std::vector<FilePlace> places;
};

}  // namespace box

namespace box {

// The numbers of a store's list of them ("3,12,40"), in order.
[[nodiscard]] std::vector<std::int64_t> numbers_in_list(std::string_view list);

}  // namespace box
