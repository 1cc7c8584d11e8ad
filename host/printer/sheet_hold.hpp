// A run's hold on the label sheets it prints on, so that two runs in one
// folder never take places of the same sheet: for each destination and
// stock a lock file beside LABELS.NXT (".LABELS.NXT.<key>.lock", <key> in
// hex from the destination and the stock), locked with flock while the run
// uses the sheet. Each drawing helper of the run gets the same locks, so
// they stay held until the last sheet has gone out, even when the program
// was killed first. The file names the process that took it, for the
// message that refuses a second run. Runs on other sheets take other files
// and never wait for each other.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host/system/unique_fd.hpp"

namespace host {

struct SheetKey {
    std::string destination;  // the printer target as the operator gave it
    std::string stock;        // a sheet stock's name
};

class SheetHold {
public:
    SheetHold() = default;

    // The locks of every key, or why not: "the sheets letter-35 of
    // cups:Laser are in use by process 4242". A lock file's name that holds
    // a link, a folder, a FIFO or a device is refused as well, as the state
    // files are: "... cannot be held: .LABELS.NXT.<key>.lock in this folder
    // is a symbolic link, not a file". A folder where no lock file can be
    // made gives a hold of no lock, which refuses nothing.
    [[nodiscard]] static std::variant<SheetHold, std::string> take(const std::filesystem::path& folder,
                                                                   const std::vector<SheetKey>& keys);

    // The lock files' descriptors, for the helpers.
    [[nodiscard]] std::vector<int> descriptors() const;

private:
    std::vector<UniqueFd> locks_;
};

// ".LABELS.NXT.0123456789abcdef.lock"
[[nodiscard]] std::string sheet_lock_name(const SheetKey& key);

}  // namespace host
