/*
 * Turns file names and search patterns into the fixed-width keys that a find compares. Text is
 * decoded to code points, folded to capitals, cut or padded, and only then encoded as UTF-8, so
 * widths count characters and not bytes. Names taken from paths are split at the first dot of
 * their last part and go through search_key(). key_pattern() puts wildcards through the same
 * folding and widths, so that a pattern lines up with a key place by place.
 */
#include "box/search_key.hpp"

#include <vector>

#include "box/cp437_text.hpp"
#include "box/stored_text.hpp"

namespace box {
namespace {

constexpr std::size_t name_width = 8;
constexpr std::size_t ext_width = 3;
constexpr char32_t any_character = U'?';

}  // namespace

char32_t folded(char32_t c)
{
    if (c >= U'a' && c <= U'z') {
        return c - U'a' + U'A';
    }
    // The small letters of code page 437's glyphs and of their blocks
    // beside them: in Latin-1 (à to þ, ÿ) and in Greek the capital is 0x20
    // below the small one (but for ÷ and the final ς).
    if (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7') {
        return c - 0x20;
    }
    // Taking 0x20 from ÿ would give ß; its capital lies outside Latin-1.
    if (c == U'\u00FF') {
        return U'\u0178';
    }
    if (c >= U'\u03B1' && c <= U'\u03C9' && c != U'\u03C2') {
        return c - 0x20;
    }
    return c;
}

namespace {

char32_t upper(char32_t c)
{
    return folded(c);
}

// One part of a name, upper-cased and padded to `width` code points.
void append_part(std::vector<char32_t>& key, std::string_view part, std::size_t width)
{
    std::size_t taken = 0;
    for (const char32_t c : code_points(part)) {
        // A longer part is cut, not refused: LONGFILENAME gives LONGFILE. This also keeps `taken`
        // within `width`, so the subtraction below cannot wrap.
        if (taken == width) {
            break;
        }
        key.push_back(upper(c));
        ++taken;
    }
    key.insert(key.end(), width - taken, U' ');
}

// One part of a wildcard pattern: literal characters, '?' any one, '*' any
// for the rest of the part. Nothing marks a literal here: the pattern's
// characters are code points, and `any_character` stands for a wildcard
// only where `wild` says so.
void append_pattern_part(std::vector<char32_t>& key, std::vector<bool>& wild, std::string_view part, std::size_t width)
{
    std::size_t taken = 0;
    for (const char32_t c : code_points(part)) {
        if (taken == width) {
            break;
        }
        if (c == U'*') {
            break;
        }
        key.push_back(c == U'?' ? any_character : upper(c));
        wild.push_back(c == U'?');
        ++taken;
    }
    // What follows a star has no effect: GA*E becomes GA and six wild places. In ABCDEFGH* the
    // eight places are already taken, so the star adds none. `key` and `wild` must grow by the
    // same count, since key_pattern() reads both by one index.
    const bool star = part.find('*') != std::string_view::npos;
    key.insert(key.end(), width - taken, star ? any_character : U' ');
    wild.insert(wild.end(), width - taken, star);
}

std::string text_of(const std::vector<char32_t>& points)
{
    std::string text;
    for (const char32_t c : points) {
        append_utf8(text, c);
    }
    return text;
}

// GLOB's own characters stand for themselves inside brackets.
void append_glob_literal(std::string& glob, char32_t c)
{
    // A closing bracket needs no escape, as it means nothing to GLOB outside an opened set: A[1]
    // becomes A[[]1].
    if (c == U'*' || c == U'?' || c == U'[') {
        glob += '[';
        append_utf8(glob, c);
        glob += ']';
    } else {
        append_utf8(glob, c);
    }
}

}  // namespace

std::string folded_text(std::string_view text)
{
    std::string out;
    for (const char32_t c : code_points(text)) {
        append_utf8(out, upper(c));
    }
    return out;
}

namespace {

std::string upper_text(std::string_view text)
{
    return folded_text(text);
}

}  // namespace

std::string path_search_key(std::string_view path)
{
    const auto slash = path.rfind('\\');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first dot splits: README.TXT.BAK has the extension TXT.BAK, which the key cuts to TXT.
    const auto dot = last.find('.');
    return dot == std::string_view::npos ? search_key(last, {}) : search_key(last.substr(0, dot), last.substr(dot + 1));
}

bool path_holds_word(std::string_view path, std::string_view word)
{
    // Name and extension are searched apart, so a word cannot match across the dot, and uncut,
    // unlike in the keys. Only the path is folded here; `word` must come in capitals already.
    const auto holds = [&](std::string_view part) { return upper_text(part).find(word) != std::string::npos; };
    const auto slash = path.rfind('\\');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.find('.');
    return holds(last.substr(0, dot)) || (dot != std::string_view::npos && holds(last.substr(dot + 1)));
}

std::string member_search_key(std::string_view path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) {
        path.remove_suffix(1);  // a folder's "docs/"
    }
    const auto slash = path.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // An archive made on DOS holds its names in code page 437.
    const std::string text = is_utf8(last) ? std::string(last) : text_from_cp437(last);
    const auto dot = std::string_view(text).find('.');
    const std::string_view name = std::string_view(text).substr(0, dot);
    return dot == std::string_view::npos ? search_key(name, {})
                                         : search_key(name, std::string_view(text).substr(dot + 1));
}

std::string search_key(std::string_view name, std::string_view ext)
{
    std::vector<char32_t> key;
    append_part(key, name, name_width);
    append_part(key, ext, ext_width);
    return text_of(key);
}

std::string reversed_key(std::string_view key)
{
    // Reversed by code points, since reversed bytes would break the UTF-8 of a character such as
    // Ä.
    auto points = code_points(key);
    return text_of({points.rbegin(), points.rend()});
}

std::optional<KeyPattern> key_pattern(std::string_view pattern)
{
    const auto dot = pattern.find('.');
    if (pattern.empty() || (dot != std::string_view::npos && pattern.find('.', dot + 1) != std::string_view::npos)) {
        return std::nullopt;
    }
    const bool wildcards = pattern.find_first_of("*?") != std::string_view::npos;
    if (!wildcards && dot == std::string_view::npos) {
        // A bare word is folded but neither padded, cut nor escaped, and leaves both ranges empty.
        return KeyPattern{KeyPattern::Kind::contains, upper_text(pattern), {}, {}};
    }
    std::vector<char32_t> key;
    std::vector<bool> wild;
    append_pattern_part(key, wild, pattern.substr(0, dot), name_width);
    append_pattern_part(key, wild, dot == std::string_view::npos ? "*" : pattern.substr(dot + 1), ext_width);
    KeyPattern result;
    // key.size() stands for no wildcard at all: DBASE.EXE then has the whole key as its prefix
    // and, reversed, as its suffix.
    std::size_t first_wild = key.size();
    std::size_t last_wild = key.size();
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (wild[i]) {
            result.text += '?';
            first_wild = first_wild == key.size() ? i : first_wild;
            last_wild = i;
        } else {
            append_glob_literal(result.text, key[i]);
        }
    }
    // The suffix starts after the last wildcard: *.COM has its wild places at 0 to 7, so the
    // prefix is empty and the suffix COM is held as MOC. GAME?.* has its last one at 10, so the
    // prefix is GAME and the suffix empty.
    const std::size_t suffix_from = last_wild == key.size() ? 0 : last_wild + 1;
    result.prefix = text_of({key.begin(), key.begin() + static_cast<std::ptrdiff_t>(first_wild)});
    const std::vector<char32_t> suffix(key.begin() + static_cast<std::ptrdiff_t>(suffix_from), key.end());
    result.reversed_suffix = text_of({suffix.rbegin(), suffix.rend()});
    return result;
}

std::string glob_literal(std::string_view text)
{
    std::string glob;
    for (const char32_t c : code_points(text)) {
        append_glob_literal(glob, c);
    }
    return glob;
}

std::string prefix_end(std::string_view prefix)
{
    std::string end(prefix);
    // A byte of 0xFF cannot be raised, so it is dropped and the one before it raised instead; GAM
    // gives GAN. Text of nothing but 0xFF comes back empty, which is no upper bound.
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) {
        end.pop_back();
    }
    if (!end.empty()) {
        end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    }
    return end;
}

}  // namespace box
