/*
 * Quotes a text for a POSIX shell, leaving it bare when no byte needs quoting.
 */
#include "host/system/shell_word.hpp"

#include <algorithm>

namespace host {
namespace {

bool stands_as_it_is(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view text)
{
    // An empty text must be quoted, or the word would vanish from the command line.
    if (!text.empty() && std::all_of(text.begin(), text.end(), stands_as_it_is)) {
        return std::string(text);
    }
    std::string word = "'";
    for (const char c : text) {
        // The quotes are closed around an escaped one and opened again: it's gives 'it'\''s'.
        word += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return word + "'";
}

}  // namespace host
