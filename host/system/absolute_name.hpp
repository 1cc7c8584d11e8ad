// A path as the program was given it, made absolute: for a record of where
// a disk was read, which must still name it from another folder.
#pragma once

#include <filesystem>

namespace host {

// `given` from the current folder, its "." and ".." resolved: through the
// host (realpath) for the folders on the way when they exist, so that a
// ".." after a link goes where the host would go, else as text; the last
// name stays the one given, so that a link, or a device's name, is never
// taken for the file it leads to. A path that ends in "." or ".." is the
// folder it names. An empty path stays empty.
[[nodiscard]] std::filesystem::path absolute_name(const std::filesystem::path& given);

}  // namespace host
