// The forms of a file name that the catalogue's find looks names up by:
// the name and extension upper-cased (the ASCII letters and the small
// Latin and Greek letters of code page 437, folded()) and padded with blanks
// to 8 and 3 characters, as FAT holds them ("GAME    EXE"), and the same
// characters in reverse order ("EXE    EMAG"). The SQLite store keeps the
// first in a table of trigrams (schema.cpp); a store with B-tree indexes
// finds an exact name and a prefix as a range of the first, and a pattern
// that starts with a wildcard as a range of the second.
//
// A pattern is a DOS wildcard (`*.EXE`, `GAME?.*`: '?' one character or the
// blank of a short part, '*' the rest of the part; a pattern without a dot
// takes any extension, as DIR does), a whole name (`DBASE.EXE`), or a plain
// word without a dot, which matches a name or an extension that holds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace box {

inline constexpr std::size_t key_length = 11;

[[nodiscard]] std::string search_key(std::string_view name, std::string_view ext);
[[nodiscard]] std::string reversed_key(std::string_view key);
// The key of the last name of a tree entry's path ("GAMES\\DOOM.EXE": the
// key of DOOM and EXE).
[[nodiscard]] std::string path_search_key(std::string_view path);

// The key of an archive member by the last name of its path ('/' or '\\'
// between its folders and after a folder's name), the bytes of a name that
// is no UTF-8 taken as code page 437.
[[nodiscard]] std::string member_search_key(std::string_view path);

// A character, and text, as the keys hold them: a small letter as its capital.
[[nodiscard]] char32_t folded(char32_t c);
[[nodiscard]] std::string folded_text(std::string_view text);

struct KeyPattern {
    enum class Kind { glob, contains };
    Kind kind = Kind::glob;
    // For a glob: SQLite GLOB text over the key, literal characters escaped;
    // for contains: the upper-cased word.
    std::string text;
    // The literal characters at the start of the key, and those at its end
    // in reverse order: the ranges that the two indexes can give.
    std::string prefix;
    std::string reversed_suffix;
};

// Whether the last name of a tree entry's path holds `word` (upper-cased) in
// its name or its extension, as a plain word matches a root entry.
[[nodiscard]] bool path_holds_word(std::string_view path, std::string_view word);

// Nothing for an empty pattern or one with more than one dot.
[[nodiscard]] std::optional<KeyPattern> key_pattern(std::string_view pattern);

// `text` as GLOB text that matches it literally.
[[nodiscard]] std::string glob_literal(std::string_view text);

// The smallest text above every text that starts with `prefix` (which is
// not empty).
[[nodiscard]] std::string prefix_end(std::string_view prefix);

}  // namespace box
