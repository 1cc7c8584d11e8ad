// The description a disk carries of itself, as BBS uploads and shareware
// disks did: a FILE_ID.DIZ (or a DESC.SDI) in the root, or inside an archive
// in the root. The catalogue keeps it as text with the disk's record, so
// that `tagbox find --text` finds a disk by what it says it holds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "box/disk_record.hpp"
#include "machine/drive.hpp"

namespace box {

// The bytes of a description kept, at most; a longer one is cut there and
// the tree notes say so.
inline constexpr std::size_t description_bound = 4096;

// The names a description goes by, in the order they are looked for.
inline constexpr std::array<std::string_view, 2> description_names{"FILE_ID.DIZ", "DESC.SDI"};

// A description's code page 437 bytes as text: each line ended by '\n'
// (CR LF, CR or LF in the bytes), a tab kept, the other control bytes as
// the glyphs the PC shows for them, nothing from a Ctrl-Z (DOS's end of a
// text file) on, and no blank lines at its end.
[[nodiscard]] std::string description_text(std::string_view bytes);

// The description of the disk whose tree is `tree` (the last whole_tree of
// `drive`) with the members of its archives, as text: the root's
// FILE_ID.DIZ, else its DESC.SDI, else the first archive of the root that
// holds one of those at its top (read with `reader`; none: not looked for
// in archives). Empty when the disk holds none. A description past
// description_bound, or one that cannot be read, adds a line to `notes`.
[[nodiscard]] std::string read_description(machine::Drive& drive, const machine::DiskTree& tree,
                                           const std::vector<ArchiveMember>& members, const MemberReader& reader,
                                           std::vector<std::string>& notes);

}  // namespace box
