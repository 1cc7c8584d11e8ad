// What a reading of a flux image found doubtful on the disk, for a record of
// the disk to keep: the sectors that were weak (read good in more than one
// revolution, the copies differing) or missing (read good in none), and any
// remark on the image file itself. Images of sectors carry none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SectorCondition {
    enum class State : std::uint8_t { weak, missing };
    std::uint32_t cylinder = 0;  // as DOS counts them: a double-stepped disk's own
    std::uint32_t head = 0;
    std::uint32_t sector = 0;  // numbered from 1
    State state = State::weak;
    friend bool operator==(const SectorCondition&, const SectorCondition&) = default;
};

struct MediumCondition {
    std::vector<SectorCondition> sectors;  // by cylinder, head and sector
    std::string remark;                    // "SCP checksum 0012ABCD, the file sums to 0012ABCE"
    [[nodiscard]] bool clean() const { return sectors.empty() && remark.empty(); }
    friend bool operator==(const MediumCondition&, const MediumCondition&) = default;
};

}  // namespace host
