/*
 * Converts between a file name as text and the eleven-byte form of a directory entry, where name
 * and extension stand in fixed fields filled up with blanks and without a dot. Text too long for
 * its field is cut, so the way back does not always give the same text.
 */
#include "machine/short_name.hpp"

#include <algorithm>

namespace machine {
namespace {

constexpr std::size_t base_width = 8;
constexpr std::size_t extension_width = 3;

// Only blanks at the end go; those inside the name stay. The view points into `name` and must not
// outlive it.
std::string_view trimmed_part(const ShortName& name, std::size_t first, std::size_t width)
{
    std::string_view part(reinterpret_cast<const char*>(name.data()) + first, width);
    const auto last = part.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : part.substr(0, last + 1);
}

// Shorter text leaves the rest of the field untouched, so the caller has to fill it with blanks
// first.
void place(ShortName& name, std::size_t first, std::size_t width, std::string_view text)
{
    const std::size_t count = std::min(width, text.size());
    std::copy_n(text.begin(), count, name.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

std::string name_text(const ShortName& name)
{
    std::string text(trimmed_part(name, 0, base_width));
    // The dot appears only with an extension: "README  TXT" reads "README.TXT", and a blank
    // extension gives plain "README".
    if (const auto extension = trimmed_part(name, base_width, extension_width); !extension.empty()) {
        text += '.';
        text += extension;
    }
    return text;
}

ShortName short_name(std::string_view text)
{
    // Text that begins with a dot is all name, so that the folder entries "." and ".." keep their
    // dots. Otherwise the first dot divides: "A.B.C" has the extension "B.C".
    const auto dot = text.starts_with('.') ? std::string_view::npos : text.find('.');
    return short_name(text.substr(0, dot), dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
}

// Letters keep their case here, unlike in search_template, so a caller that needs capitals must
// pass them.
ShortName short_name(std::string_view base, std::string_view extension)
{
    ShortName name;
    name.fill(' ');
    place(name, 0, base_width, base);
    place(name, base_width, extension_width, extension);
    return name;
}

}  // namespace machine
