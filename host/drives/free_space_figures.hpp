// Bringing free-space figures into the signed 16-bit range of Get Disk Free
// Space without ever claiming more room than there is.
#pragma once

#include <cstdint>

#include "machine/drive.hpp"

namespace host {

inline constexpr std::uint32_t largest_figure = 32767;
// The largest cluster, in sectors, that the figures may describe.
inline constexpr std::uint32_t largest_cluster_sectors = 16384;

// While the free clusters are more than 32767, pairs of clusters are taken as
// one (sectors per cluster doubled, free clusters halved and rounded down),
// up to clusters of 16384 sectors; past that the free clusters stay at 32767.
// So the product is the free space rounded down to whole clusters, or the
// largest figure the scheme can give (32767 x 16384 x bytes per sector).
// `bytes_per_sector` and `sectors_per_cluster` must be 1 to 32767 (a larger
// one is taken as 32767); a zero one gives no free space.
[[nodiscard]] machine::FreeSpace fit_free_space(std::uint32_t bytes_per_sector, std::uint32_t sectors_per_cluster,
                                                std::uint64_t free_clusters);

// The free space of a host file system given in bytes, as 512-byte sectors.
[[nodiscard]] machine::FreeSpace free_space_of_bytes(std::uint64_t free_bytes);

}  // namespace host
