// Where the label programs find their drawing helper, tagscr-draw: in the
// package's helper folder as installed (../libexec/disk-tagscriber from the
// programs' bin/, whatever the prefix), else beside the program, as in the
// build tree. The PATH is not searched: the helper speaks the drawing
// protocol of the program it came with, and only these two places hold that
// one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The helper folder relative to the programs' folder, as the install rules
// lay them out.
extern const std::string_view drawing_helper_folder;

// The helper for a program in `program_folder`: the first of the two places
// that holds an executable regular file of its name.
[[nodiscard]] std::optional<std::filesystem::path> find_drawing_helper_from(
    const std::filesystem::path& program_folder);

// The helper for the running program.
[[nodiscard]] std::optional<std::filesystem::path> find_drawing_helper();

// The detail line of the fault when neither place holds the helper.
[[nodiscard]] std::string missing_drawing_helper();

}  // namespace host
