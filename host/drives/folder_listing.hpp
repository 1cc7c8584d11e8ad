// Reading a host folder: the names it holds and what each one is.
#pragma once

#include <string>
#include <vector>

#include "machine/drive.hpp"

namespace host {

// The names in the folder open at `folder`, without "." and "..", sorted.
[[nodiscard]] machine::DiskResult<std::vector<std::string>> folder_names(int folder);

// The entry for `name` in that folder, under `short_name`, or nothing when
// it has gone meanwhile.
[[nodiscard]] machine::DiskResult<std::optional<machine::DirectoryEntry>> folder_entry(
    int folder, const std::string& name, const machine::ShortName& short_name);

}  // namespace host
