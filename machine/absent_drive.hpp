// A drive letter that names no drive of this machine (anything but A and B):
// DOS fails its searches at once, without asking the operator anything, and
// its free space has no figures. The directory reader then sees an empty
// disk.
#pragma once

#include <memory>

#include "machine/drive.hpp"

namespace machine {

// True for the drive numbers of this machine's drives, 1 (A) and 2 (B).
[[nodiscard]] constexpr bool names_a_drive(int drive_number)
{
    return drive_number == 1 || drive_number == 2;
}

// What DriveBay::open gives for a number that names no drive: a search finds
// nothing, and the free space is three zero figures.
[[nodiscard]] std::unique_ptr<Drive> absent_drive();

}  // namespace machine
