// The three signed 16-bit free-space figures: never overflowing, never more
// than the real free space.
#include <gtest/gtest.h>

#include "host/drives/free_space_figures.hpp"

namespace {

using machine::FreeSpace;

// Checks how a count of free bytes, or the figures of a disk, is squeezed into sectors per
// cluster, free clusters and bytes per sector, none above its signed 16-bit range. The table pins
// exact figures, the loop checks the rounding over a wide spread of sizes, and the last tests
// cover figures that come from a disk. This helper multiplies the three back into bytes, as
// doubles because the largest product does not fit an int.
double product(const FreeSpace& space)
{
    return static_cast<double>(space.sectors_per_cluster) * static_cast<double>(space.free_clusters) *
           static_cast<double>(space.bytes_per_sector);
}

// The figures are in the order sectors per cluster, free clusters, bytes per sector.
struct HostFree {
    const char* what;
    std::uint64_t free_bytes;
    FreeSpace figures;
};

class HostFreeSpace : public testing::TestWithParam<HostFree> {};

TEST_P(HostFreeSpace, GivesTheseFigures)
{
    EXPECT_EQ(host::free_space_of_bytes(GetParam().free_bytes), GetParam().figures);
}

// 32767 clusters of 16384 sectors: the next power of two, 32768, no longer fits a signed 16-bit
// figure.
constexpr std::uint64_t largest_reported = 32767ULL * 16384 * 512;

// The cluster doubles until the count fits. For 100,000,000 bytes there are 195312 whole sectors,
// then 97656, 48828 and at last 24414 clusters of 8 sectors. The rows around 32767 sectors and
// around the ceiling sit on both sides of each switch.
INSTANTIATE_TEST_SUITE_P(
    Table, HostFreeSpace,
    testing::Values(HostFree{"Nothing", 0, {1, 0, 512}}, HostFree{"LessThanASector", 511, {1, 0, 512}},
                    HostFree{"AFloppyFull", 1'457'664, {1, 2847, 512}},
                    HostFree{"PartSectorIsDropped", 1'457'664 + 300, {1, 2847, 512}},
                    HostFree{"LargestWithSingleSectors", 32767ULL * 512, {1, 32767, 512}},
                    HostFree{"OneSectorMoreDoublesTheCluster", 32768ULL * 512, {2, 16384, 512}},
                    HostFree{"HundredMegabytes", 100'000'000, {8, 24414, 512}},
                    HostFree{"LargestTheFiguresHold", largest_reported, {16384, 32767, 512}},
                    HostFree{"MoreIsCapped", largest_reported * 1000, {16384, 32767, 512}},
                    HostFree{"AllThereIs", std::numeric_limits<std::uint64_t>::max(), {16384, 32767, 512}}),
    [](const testing::TestParamInfo<HostFree>& param_info) { return std::string(param_info.param.what); });

TEST(FreeSpaceFigures, ProductStaysWithinAClusterBelowTheRealFreeSpace)
{
    // Runs through 1, 12348, 49389 and so on. It stops below the ceiling, because above it the
    // figures are capped and the lower bound no longer holds.
    for (std::uint64_t bytes = 1; bytes < largest_reported; bytes = bytes * 3 + 12345) {
        const FreeSpace space = host::free_space_of_bytes(bytes);
        const double cluster = static_cast<double>(space.sectors_per_cluster) * space.bytes_per_sector;
        EXPECT_LE(product(space), static_cast<double>(bytes)) << bytes;
        EXPECT_GT(product(space), static_cast<double>(bytes) - cluster) << bytes;
    }
}

TEST(FreeSpaceFigures, DiskFiguresFoldClustersOnlyWhenTheyOverflow)
{
    EXPECT_EQ(host::fit_free_space(512, 4, 8000), (FreeSpace{4, 8000, 512}));
    EXPECT_EQ(host::fit_free_space(2048, 64, 65524), (FreeSpace{128, 32762, 2048}));
    EXPECT_EQ(host::fit_free_space(4096, 128, 65525), (FreeSpace{256, 32762, 4096}));
}

TEST(FreeSpaceFigures, ZeroFiguresGiveNoFreeSpace)
{
    // Only the product is compared, so the test leaves open which of the three figures is zero.
    EXPECT_EQ(product(host::fit_free_space(0, 4, 100)), 0.0);
    EXPECT_EQ(product(host::fit_free_space(512, 0, 100)), 0.0);
}

}  // namespace
