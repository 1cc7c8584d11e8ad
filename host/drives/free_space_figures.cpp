/*
 * Scales free space by doubling the cluster size until the cluster count fits a signed 16-bit
 * figure, and caps what still does not fit.
 */
#include "host/drives/free_space_figures.hpp"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint32_t host_sector_size = 512;

std::int16_t figure(std::uint64_t value)
{
    return static_cast<std::int16_t>(std::min<std::uint64_t>(value, largest_figure));
}

}  // namespace

machine::FreeSpace fit_free_space(std::uint32_t bytes_per_sector, std::uint32_t sectors_per_cluster,
                                  std::uint64_t free_clusters)
{
    if (bytes_per_sector == 0 || sectors_per_cluster == 0) {
        return {figure(std::max<std::uint32_t>(sectors_per_cluster, 1)), 0,
                figure(std::max<std::uint32_t>(bytes_per_sector, 1))};
    }
    std::uint64_t cluster = std::min(sectors_per_cluster, largest_figure);
    // 100000 free clusters of 1 sector become 50000 of 2, then 25000 of 4, where the loop stops.
    // An odd count loses one cluster in the halving, so the result never exceeds the true space.
    while (free_clusters > largest_figure && cluster * 2 <= largest_cluster_sectors) {
        cluster *= 2;
        free_clusters /= 2;
    }
    return {figure(cluster), figure(free_clusters), figure(bytes_per_sector)};
}

machine::FreeSpace free_space_of_bytes(std::uint64_t free_bytes)
{
    return fit_free_space(host_sector_size, 1, free_bytes / host_sector_size);
}

}  // namespace host
