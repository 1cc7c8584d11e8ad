// Archived disk images made as the field makes them: a plain image from
// mtools turned into ImageDisk, TeleDisk, CopyQM or CFI by LibDsk's own
// dsktrans, and packed with gzip; and ImageDisk images with a sector marked
// as the imaging tool marks one it could not read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test_kit {

// Whether dsktrans (libdsk-utils) and gzip are installed.
[[nodiscard]] bool archive_tools_available();

// dsktrans -otype `type` (imd, tele, copyqm, cfi, ...) of the plain image.
[[nodiscard]] bool convert_image(const std::filesystem::path& plain, const std::filesystem::path& archived,
                                 const std::string& type);
[[nodiscard]] bool gzip_file(const std::filesystem::path& from, const std::filesystem::path& to);

enum class ImdMark {
    unavailable,  // record type 0: ImageDisk could not read the sector
    data_error,   // record types 5 and 6: read with a CRC error
};

// The ImageDisk image with the sector at cylinder, head and sector number
// marked; nothing when the image holds no such sector or does not parse.
[[nodiscard]] std::optional<std::string> mark_imd_sector(std::string_view imd, int cylinder, int head, int sector,
                                                         ImdMark mark);

}  // namespace test_kit
