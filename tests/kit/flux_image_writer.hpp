// Flux images made from sector images, for the tests, the fuzz seeds and the
// benchmark: each track laid out as a PC controller formats it (IBM MFM, or
// FM for single density), its cells turned into flux times with the jitter
// of a real drive and a speed that drifts over the revolution, and written
// as HFE (v1 or v3), SCP or KryoFlux stream files. Faults can be put on
// single sectors: a data field spoilt in one revolution or in all, a weak
// sector (good in every revolution but not alike), an ID written twice; a
// 40-track disk can be written double-stepped, on the even tracks of 80.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_kit {

enum class SectorFaultKind {
    spoilt_once,    // a wrong data CRC in the first revolution
    spoilt_always,  // a wrong data CRC in every revolution
    weak,           // another byte in the second revolution, its CRC right
    duplicate_id,   // a copy of the ID with a spoilt data field before the sector
};

struct SectorFault {
    unsigned cylinder = 0;  // the disk's own cylinder
    unsigned head = 0;
    unsigned sector = 1;
    SectorFaultKind kind = SectorFaultKind::spoilt_once;
};

struct FluxDiskShape {
    std::vector<std::uint8_t> image;  // the sectors, track after track, side after side
    unsigned cylinders = 80;
    unsigned heads = 2;
    unsigned sectors_per_track = 18;
    unsigned data_rate_kbps = 500;  // 250 double density, 500 high, 1000 extra
    bool fm = false;                // single density coding
    unsigned revolutions = 3;
    bool double_stepped = false;    // on physical tracks 0, 2, 4 ...; the odd ones noise
    double jitter_ns = 0;           // each transition moved by up to this much
    double drift = 0;               // the speed off by up to this share over a revolution
    bool scp_side_numbers = false;  // a one-sided SCP image numbers its tracks 2c, not c
    std::uint32_t seed = 1;
    std::vector<SectorFault> faults;
};

// The bit cells of one revolution of the disk's cylinder and head.
[[nodiscard]] std::vector<std::uint8_t> track_cells(const FluxDiskShape& shape, unsigned cylinder, unsigned head,
                                                    unsigned revolution);

[[nodiscard]] std::vector<std::uint8_t> hfe_image(const FluxDiskShape& shape, bool version3 = false);
[[nodiscard]] std::vector<std::uint8_t> scp_image(const FluxDiskShape& shape);
// The KryoFlux stream files NAMEtt.s.raw of the disk, written into `folder`;
// the path of the first.
std::filesystem::path write_kryoflux_streams(const FluxDiskShape& shape, const std::filesystem::path& folder,
                                             const std::string& name = "track");
// One track's stream, as its file holds it.
[[nodiscard]] std::vector<std::uint8_t> kryoflux_stream(const FluxDiskShape& shape, unsigned physical_track,
                                                        unsigned head);

}  // namespace test_kit
