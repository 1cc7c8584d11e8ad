// The field of a typed answer: leading blanks and tabs skipped; a field that
// begins with a double quote runs to the next quote or the line's end, any
// other to the first comma or the line's end with trailing blanks removed.
// Anything but blanks after the field refuses the answer ("Redo from start").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

[[nodiscard]] std::optional<std::string> answer_field(std::string_view line);

}  // namespace console
