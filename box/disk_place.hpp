// Where a disk sits, as the catalogue writes it and a command line takes
// it: its place in a box, the names a box may have, and the form of a tag.
// Text alone, so that a command line checks a box's name without the
// catalogue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace box {

// "BOX3/7": a disk's place as the lines show it; empty when in no box.
[[nodiscard]] std::string place_text(std::string_view box, const std::optional<int>& slot);

// Why a box cannot be called `name`: an empty name, or one that ends in
// "/" and digits, which BOX/SLOT would read as a slot; nothing when it can.
[[nodiscard]] std::optional<std::string> box_name_problem(std::string_view name);

// A tag as the catalogue keeps it: upper-cased (ASCII), so that a tag is
// one tag however it is typed.
[[nodiscard]] std::string tag_form(std::string_view tag);

}  // namespace box
