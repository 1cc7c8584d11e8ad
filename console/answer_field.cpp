/*
 * Cuts the single field out of a typed line, or returns nullopt when the line must be typed again.
 * A blank line is a valid answer and gives an empty string.
 */
#include "console/answer_field.hpp"

namespace console {
namespace {

bool only_blanks(std::string_view rest)
{
    return rest.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view without_trailing_blanks(std::string_view text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace

std::optional<std::string> answer_field(std::string_view line)
{
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::string{};
    }
    line.remove_prefix(start);
    if (line.front() == '"') {
        const auto close = line.find('"', 1);
        if (close == std::string_view::npos) {
            // Without a closing quote the rest of the line is the field, trailing blanks included.
            return std::string(line.substr(1));
        }
        // "A" followed by blanks gives A; "A" followed by B is refused.
        if (!only_blanks(line.substr(close + 1))) {
            return std::nullopt;
        }
        return std::string(line.substr(1, close - 1));
    }
    const auto comma = line.find(',');
    if (comma != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(without_trailing_blanks(line));
}

}  // namespace console
