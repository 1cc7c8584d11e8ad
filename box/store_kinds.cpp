#include "box/store_kinds.hpp"

#include <algorithm>
#include <array>

namespace box {
namespace {

enum class Match { prefix, keyword };

struct KindMark {
    std::string_view mark;
    Match match;
    StoreKind kind;
};

// In the order tried; a text that matches none is a file's path.
constexpr std::array kind_marks{
    KindMark{"postgresql://", Match::prefix, StoreKind::server},
    KindMark{"postgres://", Match::prefix, StoreKind::server},
    KindMark{"host", Match::keyword, StoreKind::server},
    KindMark{"hostaddr", Match::keyword, StoreKind::server},
    KindMark{"port", Match::keyword, StoreKind::server},
    KindMark{"dbname", Match::keyword, StoreKind::server},
    KindMark{"user", Match::keyword, StoreKind::server},
    KindMark{"service", Match::keyword, StoreKind::server},
};

std::string_view without_blanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// "host=...", "host = ...": a keyword, blanks, an equals sign.
bool starts_with_keyword(std::string_view text, std::string_view keyword)
{
    return text.starts_with(keyword) && without_blanks(text.substr(keyword.size())).starts_with('=');
}

bool matches(std::string_view where, const KindMark& mark)
{
    const auto text = without_blanks(where);
    return mark.match == Match::prefix ? text.starts_with(mark.mark) : starts_with_keyword(text, mark.mark);
}

// The value of key=value words from `at`: quoted ('...' with backslash
// escapes) or up to the next blank; its end.
std::size_t value_end(std::string_view text, std::size_t at)
{
    if (at < text.size() && text[at] == '\'') {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '\'') {
                return i + 1;
            }
        }
        return text.size();
    }
    const auto blank = text.find_first_of(" \t", at);
    return blank == std::string_view::npos ? text.size() : blank;
}

std::string masked_words(std::string_view text)
{
    std::string shown(text);
    for (auto at = shown.find("password"); at != std::string::npos; at = shown.find("password", at + 1)) {
        const bool word_start = at == 0 || shown[at - 1] == ' ' || shown[at - 1] == '\t';
        if (!word_start || !starts_with_keyword(std::string_view(shown).substr(at), "password")) {
            continue;
        }
        const auto value = shown.find_first_not_of(" \t", shown.find('=', at) + 1);
        const auto from = value == std::string::npos ? shown.size() : value;
        shown.replace(from, value_end(shown, from) - from, "***");
    }
    return shown;
}

// postgresql://user:secret@host/db?password=secret&...
std::string masked_uri(std::string_view text)
{
    std::string shown(text);
    const auto authority = shown.find("://") + 3;
    const auto authority_end = shown.find_first_of("/?", authority);
    const auto at_sign = shown.rfind('@', authority_end == std::string::npos ? shown.size() : authority_end);
    if (at_sign != std::string::npos && at_sign >= authority) {
        const auto colon = shown.find(':', authority);
        if (colon != std::string::npos && colon < at_sign) {
            shown.replace(colon + 1, at_sign - colon - 1, "***");
        }
    }
    const auto query = shown.find('?');
    if (query == std::string::npos) {
        return shown;
    }
    for (auto at = shown.find("password=", query); at != std::string::npos; at = shown.find("password=", at + 1)) {
        if (shown[at - 1] == '?' || shown[at - 1] == '&') {
            const auto from = at + std::string_view("password=").size();
            const auto end = shown.find('&', from);
            shown.replace(from, (end == std::string::npos ? shown.size() : end) - from, "***");
        }
    }
    return shown;
}

// key=value words without the password's word and the blanks after it.
std::string words_without_password(std::string_view text)
{
    std::string kept(text);
    for (auto at = kept.find("password"); at != std::string::npos; at = kept.find("password", at)) {
        const bool word_start = at == 0 || kept[at - 1] == ' ' || kept[at - 1] == '\t';
        if (!word_start || !starts_with_keyword(std::string_view(kept).substr(at), "password")) {
            ++at;
            continue;
        }
        const auto value = kept.find_first_not_of(" \t", kept.find('=', at) + 1);
        const auto end = value == std::string::npos ? kept.size() : value_end(kept, value);
        const auto next = kept.find_first_not_of(" \t", end);
        kept.erase(at, (next == std::string::npos ? kept.size() : next) - at);
    }
    return kept.substr(0, kept.find_last_not_of(" \t") + 1);
}

// postgresql://user@host/db?sslmode=require: the password after the user
// and the query's password= left out.
std::string uri_without_password(std::string_view text)
{
    std::string kept(text);
    const auto authority = kept.find("://") + 3;
    const auto authority_end = kept.find_first_of("/?", authority);
    const auto at_sign = kept.rfind('@', authority_end == std::string::npos ? kept.size() : authority_end);
    if (at_sign != std::string::npos && at_sign >= authority) {
        const auto colon = kept.find(':', authority);
        if (colon != std::string::npos && colon < at_sign) {
            kept.erase(colon, at_sign - colon);
        }
    }
    const auto query = kept.find('?');
    if (query == std::string::npos) {
        return kept;
    }
    std::string parameters;
    for (std::size_t from = query + 1; from <= kept.size();) {
        const auto end = std::min(kept.find('&', from), kept.size());
        const std::string_view parameter = std::string_view(kept).substr(from, end - from);
        if (!parameter.empty() && !parameter.starts_with("password=")) {
            parameters += (parameters.empty() ? "" : "&") + std::string(parameter);
        }
        from = end + 1;
    }
    return kept.substr(0, query) + (parameters.empty() ? "" : "?" + parameters);
}

}  // namespace

StoreKind store_kind(std::string_view where)
{
    for (const auto& mark : kind_marks) {
        if (matches(where, mark)) {
            return mark.kind;
        }
    }
    return StoreKind::file;
}

std::string shown_where(std::string_view where)
{
    if (store_kind(where) == StoreKind::file) {
        return std::string(where);
    }
    const auto text = without_blanks(where);
    const bool uri = text.starts_with("postgresql://") || text.starts_with("postgres://");
    return uri ? masked_uri(text) : masked_words(text);
}

std::string where_without_password(std::string_view where)
{
    if (store_kind(where) == StoreKind::file) {
        return std::string(where);
    }
    const auto text = without_blanks(where);
    const bool uri = text.starts_with("postgresql://") || text.starts_with("postgres://");
    return uri ? uri_without_password(text) : words_without_password(text);
}

}  // namespace box
