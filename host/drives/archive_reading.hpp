// Reading an archived disk image with LibDsk in this process: the volume is
// found from the boot sector (or, for DOS 1.x disks, the media byte) as on a
// plain image, and the sectors of its system area are read, each missing or
// unreadable one noted with its track, side and sector. Run in a child
// process only (archive_child.hpp): LibDsk is not safe on damaged images.
#pragma once

#include <string>

#include "host/drives/archived_disk.hpp"

namespace host {

// Refused: a system area larger than this (no floppy comes near it).
inline constexpr std::uint64_t largest_archived_system_area = std::uint64_t{16} << 20;

// `file` is the name LibDsk opens; `type` a LibDsk driver, or nullptr for
// LibDsk's own detection of the format.
[[nodiscard]] ArchiveReading read_archive_here(const std::string& file, const char* type);

}  // namespace host
