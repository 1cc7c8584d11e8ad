// The most a packed image may unpack to, whether zlib unpacks it here or
// LibDsk in the reading child (a floppy is a few MiB), and what is said of
// one that unpacks to more.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint64_t largest_unpacked_image = std::uint64_t{64} << 20;
inline constexpr const char* unpacked_too_large = "more than 64 MiB when unpacked";

}  // namespace host
