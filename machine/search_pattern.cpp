/*
 * Turns a typed DOS pattern into an eleven-byte template, eight bytes of name and three of
 * extension padded with blanks, and compares directory entries with it byte by byte. The attribute
 * test is separate, and an entry has to pass both to be a find.
 */
#include "machine/search_pattern.hpp"

#include "machine/dos_attributes.hpp"

namespace machine {
namespace {

// "A:\*.*" becomes "*.*". Only the colon is looked at, not the letter before it, and a second
// backslash stays, to be refused by the caller.
std::string_view without_drive_and_root(std::string_view pattern)
{
    if (pattern.size() >= 2 && pattern[1] == ':') {
        pattern.remove_prefix(2);
    }
    if (pattern.starts_with('\\')) {
        pattern.remove_prefix(1);
    }
    return pattern;
}

// Only a to z change, whatever the locale; bytes above 127 pass through as they are.
std::uint8_t upper(char c)
{
    const auto byte = static_cast<std::uint8_t>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

// Fills `width` bytes of `search` from `first` with the part of the pattern,
// returning what follows the part.
std::string_view fill_part(ShortName& search, std::size_t first, std::size_t width, std::string_view pattern)
{
    // Reading goes on to the dot even when the part is full, so the extension is found after a
    // long name. "AB*C" gives "AB" and six '?', and the C is dropped.
    std::size_t filled = 0;
    while (!pattern.empty() && pattern.front() != '.') {
        const char c = pattern.front();
        pattern.remove_prefix(1);
        if (c == '*') {
            for (; filled < width; ++filled) {
                search[first + filled] = '?';
            }
        } else if (filled < width) {
            search[first + filled++] = upper(c);
        }
    }
    return pattern;
}

}  // namespace

// "*.*" gives eleven '?'. "README" leaves the extension blank and so matches only a name without
// one. In "A.B.C" the second dot ends the extension, which is "B".
std::optional<ShortName> search_template(std::string_view pattern)
{
    pattern = without_drive_and_root(pattern);
    if (pattern.find_first_of("\\/:") != std::string_view::npos) {
        return std::nullopt;
    }
    ShortName search;
    search.fill(' ');
    pattern = fill_part(search, 0, 8, pattern);
    if (pattern.starts_with('.')) {
        fill_part(search, 8, 3, pattern.substr(1));
    }
    return search;
}

bool name_matches(const ShortName& search, const ShortName& name)
{
    for (std::size_t i = 0; i < search.size(); ++i) {
        if (search[i] != '?' && search[i] != name[i]) {
            return false;
        }
    }
    return true;
}

bool attributes_match(std::uint8_t attribute_mask, std::uint8_t attributes)
{
    // A mask of the volume label alone finds labels and nothing else. With any other mask, an
    // entry is left out if it has a special attribute that the mask does not name.
    if (attribute_mask == attribute::volume_label) {
        return (attributes & attribute::volume_label) != 0;
    }
    const auto unasked = static_cast<std::uint8_t>(attribute::special & ~attribute_mask);
    return (attributes & unasked) == 0;
}

}  // namespace machine
