// A text as one word of a POSIX shell command line, for a command that a
// program tells its user to type.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text itself when every byte is one the shell takes as it stands
// (letters, digits and _ @ % + = : , . / -), else the text in single quotes,
// each single quote in it written '\''.
[[nodiscard]] std::string shell_word(std::string_view text);

}  // namespace host
