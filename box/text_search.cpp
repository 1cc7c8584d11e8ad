/*
 * Finds disks by text in two stages: text_condition and like_pattern_of build a query condition
 * that may admit too many disks, then text_match folds the texts line by line and decides. Both
 * stages walk searched_texts, so they cover the same columns.
 */
#include "box/text_search.hpp"

#include <algorithm>

#include "box/cp437_text.hpp"
#include "box/search_key.hpp"

namespace box {
std::optional<std::string> line_holding(std::string_view text, std::string_view word)
{
    const std::string wanted = folded_text(word);
    // An empty key would be found in the first line of any non-empty text.
    if (wanted.empty()) {
        return std::nullopt;
    }
    std::size_t from = 0;
    while (from < text.size()) {
        const auto end = std::min(text.find('\n', from), text.size());
        const std::string_view line = text.substr(from, end - from);
        if (folded_text(line).find(wanted) != std::string::npos) {
            return std::string(line);
        }
        from = end + 1;
    }
    return std::nullopt;
}

std::optional<TextMatch> text_match(const StoredDisk& disk, std::string_view word)
{
    for (const auto& searched : searched_texts) {
        // The order of searched_texts decides: a hit in description hides one in note.
        if (auto line = line_holding(disk.record.*searched.field, word)) {
            return TextMatch{disk, searched.shown, std::move(*line)};
        }
    }
    return std::nullopt;
}

std::string text_condition(std::string_view like, std::string_view parameter, bool with_pattern)
{
    std::string condition;
    for (const auto& searched : searched_texts) {
        const std::string column(searched.column);
        // Without a pattern, only disks whose searched columns are all empty drop out; the
        // parentheses keep the ORs together inside a larger condition.
        condition += (condition.empty() ? "(" : " OR ") +
                     (with_pattern ? column + " " + std::string(like) + " " + std::string(parameter) + " ESCAPE '\\'"
                                   : column + " <> ''");
    }
    return condition + ")";
}

std::optional<std::string> like_pattern_of(std::string_view word)
{
    if (std::any_of(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; })) {
        return std::nullopt;
    }
    std::string pattern = "%";
    for (const char c : word) {
        // Escaped to match literally: 5%_a becomes %5\%\_a%.
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace box
