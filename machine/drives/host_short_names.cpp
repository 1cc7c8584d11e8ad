/*
 * Turns long host names into 8.3 names in two stages. short_name_basis works on one name alone: it
 * cleans and cuts it and notes whether anything but case changed. short_names_for then settles
 * clashes across the folder, sharing one set of taken names between a pass for exact names and a
 * pass for numbered tails, so a result depends on the whole list and its order.
 */
#include "machine/drives/host_short_names.hpp"

#include <map>
#include <optional>
#include <set>

#include "machine/drives/short_name.hpp"

namespace machine {
namespace {

constexpr std::size_t base_width = 8;
constexpr std::size_t extension_width = 3;
// The longest tail, "~9999999", fills all eight places; one digit more would make the subtraction
// in free_tail wrap.
constexpr unsigned last_tail = 9'999'999;

constexpr std::string_view allowed_punctuation = "!#$%&'()-@^_`{}~";

bool allowed_in_short_name(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || allowed_punctuation.find(c) != std::string_view::npos;
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The length of the UTF-8 sequence that begins at `text`, 1 for a byte
// that begins none.
std::size_t utf8_length(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    // 0xC0, 0xC1 and 0xF5 upwards never begin a valid sequence and count as single bytes, as do
    // stray continuation bytes.
    const std::size_t length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

struct Converted {
    std::string text;  // upper case, blanks dropped, dots kept
    bool lossy = false;
};

Converted converted(std::string_view long_name)
{
    Converted result;
    while (!long_name.empty()) {
        const std::size_t length = utf8_length(long_name);
        const char c = upper(long_name.front());
        // The whole sequence is consumed at once, so a two-byte character yields one '_' rather
        // than two.
        long_name.remove_prefix(length);
        if (c == ' ') {
            continue;
        }
        if (length == 1 && (c == '.' || allowed_in_short_name(c))) {
            result.text += c;
        } else {
            result.text += '_';
            result.lossy = true;
        }
    }
    return result;
}

std::string upper_text(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = upper(c);
    }
    return result;
}

std::string dotted(const ShortNameBasis& basis)
{
    return basis.extension.empty() ? basis.base : basis.base + "." + basis.extension;
}

// `tail` carries on from the last number tried for this basis, so numbers already refused are not
// tried again.
std::optional<ShortName> free_tail(const ShortNameBasis& basis, unsigned& tail, std::set<ShortName>& taken)
{
    while (tail < last_tail) {
        const std::string number = "~" + std::to_string(++tail);
        // "LONGFILE" becomes "LONGFI~1", and with a longer number "LONGF~10".
        const std::string base = basis.base.substr(0, base_width - number.size()) + number;
        if (const ShortName name = short_name(base, basis.extension); taken.insert(name).second) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace

ShortNameBasis short_name_basis(std::string_view long_name)
{
    const Converted name = converted(long_name);
    // For a name of nothing but dots the search returns npos, on which substr would throw; the
    // minimum turns it into an empty text.
    const std::string_view text = std::string_view(name.text).substr(std::min(name.text.find_first_not_of('.'),
                                                                              name.text.size()));
    ShortNameBasis basis;
    basis.base = std::string(text.substr(0, std::min(text.find('.'), base_width)));
    if (const auto last_dot = text.rfind('.'); last_dot != std::string_view::npos) {
        basis.extension = std::string(text.substr(last_dot + 1, extension_width));
    }
    if (basis.base.empty()) {
        basis.base = "_";
    }
    // "archive.tar.gz" gives ARCHIVE and GZ; "ARCHIVE.GZ" differs from "ARCHIVE.TAR.GZ", so the
    // name is not exact and needs a tail.
    basis.exact = !name.lossy && dotted(basis) == upper_text(long_name);
    return basis;
}

std::vector<ShortName> short_names_for(std::span<const std::string> long_names)
{
    std::vector<ShortNameBasis> bases;
    bases.reserve(long_names.size());
    for (const std::string& long_name : long_names) {
        bases.push_back(short_name_basis(long_name));
    }
    std::set<ShortName> taken;
    std::vector<std::optional<ShortName>> chosen(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        // `exact` is tested before the insert, so an inexact name reserves nothing here. Of
        // "readme.txt" and "README.TXT" the first listed takes README.TXT, and the other is left
        // for the second pass, where it can become README~1.TXT.
        if (const ShortName name = short_name(bases[i].base, bases[i].extension);
            bases[i].exact && taken.insert(name).second) {
            chosen[i] = name;
        }
    }
    std::map<std::string, unsigned> tails_used;
    std::vector<ShortName> names;
    names.reserve(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) {
        if (!chosen[i]) {
            chosen[i] = free_tail(bases[i], tails_used[dotted(bases[i])], taken);
        }
        names.push_back(chosen[i].value_or(short_name(bases[i].base, bases[i].extension)));
    }
    return names;
}

}  // namespace machine
