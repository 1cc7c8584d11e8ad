// Reading an archived disk image in a child process of its own, which loads
// LibDsk, reads the image and hands the disk back through memory. LibDsk can
// crash or loop on a damaged image (a truncated CopyQM file brings its
// reader down); that ends the child, and the drive reports a read error.
//
// The child works in a private folder under $TMPDIR, which goes when the
// reading ends, however the child ended: LibDsk reads a copy of the image
// there (it would write into the image itself) and unpacks squeezed images
// there, each file at most largest_unpacked_image long.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/drives/archived_disk.hpp"

namespace host {

inline constexpr auto archive_reading_time_out = std::chrono::seconds(10);

// The image is the file open at `image_fd`, `size` bytes long (one larger
// than largest_unpacked_image is no archive: unknown_media); `driver` names
// the LibDsk driver to read it with (a string that lives as long as the
// program), or is nullptr for LibDsk's own detection of the format.
[[nodiscard]] ArchiveReading read_archive_apart(int image_fd, std::uint64_t size, const char* driver,
                                                std::chrono::milliseconds time_out = archive_reading_time_out);

}  // namespace host
