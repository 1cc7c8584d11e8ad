#include "host/drives/host_short_names.hpp"

#include "machine/short_name.hpp"

namespace host {
namespace {

constexpr std::size_t base_width = 8;
constexpr std::size_t extension_width = 3;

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

// Only a long name of at most 12 bytes holding a '~' can be a short name
// that a tail would make.
bool may_be_a_tail_name(std::string_view long_name)
{
    return long_name.size() <= base_width + 1 + extension_width && long_name.find('~') != std::string_view::npos;
}

}  // namespace

ShortNameBasis short_name_basis(std::string_view long_name)
{
    const Converted name = converted(long_name);
    const std::string_view text =
        std::string_view(name.text).substr(std::min(name.text.find_first_not_of('.'), name.text.size()));
    ShortNameBasis basis;
    basis.base = std::string(text.substr(0, std::min(text.find('.'), base_width)));
    if (const auto last_dot = text.rfind('.'); last_dot != std::string_view::npos) {
        basis.extension = std::string(text.substr(last_dot + 1, extension_width));
    }
    if (basis.base.empty()) {
        basis.base = "_";
    }
    basis.exact = !name.lossy && dotted(basis) == upper_text(long_name);
    return basis;
}

std::vector<machine::ShortName> short_names_for(std::span<const std::string> long_names)
{
    ShortNamer namer(long_names);
    std::vector<machine::ShortName> names;
    names.reserve(long_names.size());
    for (std::size_t i = 0; i < long_names.size(); ++i) {
        names.push_back(namer.name_of(i));
    }
    return names;
}

ShortNamer::ShortNamer(std::span<const std::string> long_names) : long_names_(long_names)
{
    for (std::size_t i = 0; i < long_names_.size(); ++i) {
        if (!may_be_a_tail_name(long_names_[i])) {
            continue;
        }
        if (const ShortNameBasis basis = short_name_basis(long_names_[i]); basis.exact) {
            const machine::ShortName name = machine::short_name(basis.base, basis.extension);
            tilde_owners_.try_emplace(name, i);
            taken_.insert(name);
        }
    }
}

const machine::ShortName& ShortNamer::name_of(std::size_t index)
{
    while (given_.size() <= index) {
        given_.push_back(next_name());
    }
    return given_[index];
}

machine::ShortName ShortNamer::next_name()
{
    const ShortNameBasis basis = short_name_basis(long_names_[given_.size()]);
    const machine::ShortName own = machine::short_name(basis.base, basis.extension);
    if (basis.exact && keeps_own_name(own)) {
        return own;
    }
    return free_tail(basis).value_or(own);
}

// An entry that is a short name keeps it unless an earlier entry is the
// same short name. The tails given out so far all hold a '~', and a short
// name with a '~' went to the first entry of the list that is it.
bool ShortNamer::keeps_own_name(const machine::ShortName& name)
{
    if (const auto owner = tilde_owners_.find(name); owner != tilde_owners_.end()) {
        return owner->second == given_.size();
    }
    return taken_.insert(name).second;
}

// The lowest tail that no entry has taken: "~1" to "~9" with the name part
// cut to 6, then "~10" to "~99" cut to 5, and so on up to "~9999999".
std::optional<machine::ShortName> ShortNamer::free_tail(const ShortNameBasis& basis)
{
    unsigned lowest = 1;
    for (std::size_t digits = 1; digits < base_width; ++digits, lowest *= 10) {
        const std::string base_part = basis.base.substr(0, base_width - 1 - digits);
        unsigned& tail = next_tails_.try_emplace(TailGroup{base_part, basis.extension, digits}, lowest).first->second;
        for (; tail < lowest * 10; ++tail) {
            if (const machine::ShortName name =
                    machine::short_name(base_part + "~" + std::to_string(tail), basis.extension);
                taken_.insert(name).second) {
                ++tail;
                return name;
            }
        }
    }
    return std::nullopt;
}

}  // namespace host
