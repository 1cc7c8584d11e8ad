// Archived disk images made as the field makes them: a plain image from
// mtools turned into ImageDisk, TeleDisk, CopyQM or CFI by LibDsk's own
// dsktrans, squeezed by it or packed with gzip; ImageDisk images with a
// sector marked as the imaging tool marks one it could not read; and a
// squeezed file that unpacks to as much as a test asks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test_kit {

// Whether dsktrans (libdsk-utils) and gzip are installed.
[[nodiscard]] bool archive_tools_available();

// dsktrans -otype `type` (imd, tele, copyqm, cfi, ...) of the plain image,
// and with -ocomp `compression` when one is given ("sq": squeezed).
[[nodiscard]] bool convert_image(const std::filesystem::path& plain, const std::filesystem::path& archived,
                                 const std::string& type, const std::string& compression = {});
[[nodiscard]] bool gzip_file(const std::filesystem::path& from, const std::filesystem::path& to);

enum class ImdMark {
    unavailable,  // record type 0: ImageDisk could not read the sector
    data_error,   // record types 5 and 6: read with a CRC error
};

// The ImageDisk image with the sector at cylinder, head and sector number
// marked; nothing when the image holds no such sector or does not parse.
[[nodiscard]] std::optional<std::string> mark_imd_sector(std::string_view imd, int cylinder, int head, int sector,
                                                         ImdMark mark);

// A squeezed file (LibDsk's "sq" compression) that unpacks to `runs` runs
// of 255 bytes E5, as a format run leaves a disk: each run takes six bits.
[[nodiscard]] std::string squeezed_filler(std::size_t runs);

}  // namespace test_kit
