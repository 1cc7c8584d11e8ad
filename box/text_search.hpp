// The find of disks by the words of their texts (`tagbox find --text`):
// the texts of a record that are searched, and a word matched in them
// regardless of case, over the letters of code page 437 (ä and Ä, é and É,
// σ and Σ, as well as the ASCII letters).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "box/disk_record.hpp"

namespace box {

// A text of a disk that find_text searches: the column that keeps it, what
// a match calls it, and the field of the record.
struct SearchedText {
    std::string_view column;
    std::string_view shown;
    std::string DiskRecord::*field;
};

inline constexpr std::array searched_texts{
    SearchedText{"description", "description", &DiskRecord::description},
    SearchedText{"note", "note", &DiskRecord::note},
};

// A disk whose texts hold the word: its record (without entries or label),
// which text and the first line of it that holds the word.
struct TextMatch {
    StoredDisk disk;
    std::string_view text;
    std::string line;
};

// The first line of `text` that holds `word` (folded_text of both), or nothing.
[[nodiscard]] std::optional<std::string> line_holding(std::string_view text, std::string_view word);

// The match of a disk read by a store, if any of its searched texts holds `word`.
[[nodiscard]] std::optional<TextMatch> text_match(const StoredDisk& disk, std::string_view word);

// The condition on the disks' columns that a store's query of find_text
// holds, its parameter `parameter` the word's LIKE pattern when
// like_pattern_of gives one: a disk that may match (text_match decides).
// `like`: the operator that matches without regard to ASCII case (SQLite's
// LIKE, a server's ILIKE).
[[nodiscard]] std::string text_condition(std::string_view like, std::string_view parameter, bool with_pattern);

// A LIKE pattern (with '\' escapes) that every text holding `word` matches:
// for a word of ASCII alone, whose letters fold only onto ASCII letters;
// nothing for another word, whose disks are read whole.
[[nodiscard]] std::optional<std::string> like_pattern_of(std::string_view word);

}  // namespace box
