// A folder's own lock (flock on the folder), for a short change of a file
// in it that several programs share, such as LABELS.NXT: held until the
// descriptor is closed, or by a program that ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "host/system/unique_fd.hpp"

namespace host {

// Waits up to `patience` for another holder to let go; nothing when it
// does not, or when the folder cannot be opened.
[[nodiscard]] std::optional<UniqueFd> lock_folder(const std::filesystem::path& folder,
                                                  std::chrono::milliseconds patience);

}  // namespace host
