// A disk image file: a plain sector image, a flux image (HFE, SCP, KryoFlux
// stream: flux_image.hpp), or an archived one of the imaging tools
// (ImageDisk, TeleDisk, CopyQM, CFI, ApriDisk, ... as LibDsk reads them),
// any of them packed with gzip or not.
//
// A gzip file is unpacked into memory first. A flux image is told by its
// content and read in this process. A plain FAT image is read by
// the drives' own image reader; only a file that holds no FAT volume is
// handed to LibDsk, which tells its format from its content (CFI and JV3,
// which have no mark, from a name ending in .cfi or .jv3, also with .gz). The detail line of a fault
// in the image names it: "disk07.imd: track 0, side 0, sector 6: no data".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "host/drives/flux_image.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/drive.hpp"

namespace host {

// The image open at `fd`, `size` bytes long, found at `path`.
[[nodiscard]] machine::OpenedDrive open_image_file(UniqueFd fd, std::uint64_t size, const std::filesystem::path& path);

// The disk of a flux image's container, or the fault that kept it from
// being read; the details name the image.
[[nodiscard]] machine::OpenedDrive open_flux(OpenedFlux opened, const std::filesystem::path& path);

// The LibDsk driver that a file name asks for (CFI and JV3 images carry no
// mark by which LibDsk could tell them), or nullptr for LibDsk's detection.
[[nodiscard]] const char* libdsk_driver_named(std::string_view name);

}  // namespace host
