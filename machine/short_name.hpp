// The two forms of an 8.3 name: the eleven blank-filled bytes of a directory
// entry and the NAME.EXT text that a search reports.
#pragma once

#include <string>
#include <string_view>

#include "machine/drive.hpp"

namespace machine {

// NAME.EXT with trailing blanks trimmed from each part, and no dot when the
// extension is blank. Other bytes, control bytes included, stay as they are.
[[nodiscard]] std::string name_text(const ShortName& name);

// The eleven bytes of a NAME.EXT text: split at the first dot, each part cut
// to its width and filled with blanks. A text that begins with a dot (".",
// "..") goes into the name part whole. No case change, no checks.
[[nodiscard]] ShortName short_name(std::string_view text);

// The eleven bytes of a name part and an extension part, each cut to its
// width and filled with blanks.
[[nodiscard]] ShortName short_name(std::string_view base, std::string_view extension);

}  // namespace machine
