// Disk images packed with gzip, unpacked through zlib into memory before
// they are read. zlib is loaded from libz.so.1 at the first packed image.
#pragma once

#include <cstdint>
#include <string>

#include "host/drives/unpacked_bound.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/device_fault.hpp"

namespace host {

// Whether the file open at `fd` begins with the gzip mark.
[[nodiscard]] bool is_gzip_file(int fd);

struct UnpackedImage {
    UniqueFd image;  // an in-memory file holding the unpacked bytes
    std::uint64_t size = 0;
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;
};

// Unpacks the gzip file open at `fd` (read from its start); refused past
// largest_unpacked_image.
[[nodiscard]] UnpackedImage unpack_gzip(int fd);

}  // namespace host
