// Reading an archived disk image in a child process of its own, which loads
// LibDsk, reads the image and hands the disk back through memory. LibDsk can
// crash or loop on a damaged image (a truncated CopyQM file brings its
// reader down); that ends the child, and the drive reports a read error.
#pragma once

#include <chrono>

#include "machine/drives/archived_disk.hpp"

namespace machine {

inline constexpr auto archive_reading_time_out = std::chrono::seconds(10);

// The image is the file open at `image_fd`; `cfi` asks for LibDsk's CFI
// driver, since a CFI image has no mark by which LibDsk could know it.
[[nodiscard]] ArchiveReading read_archive_apart(int image_fd, bool cfi,
                                                std::chrono::milliseconds time_out = archive_reading_time_out);

}  // namespace machine
