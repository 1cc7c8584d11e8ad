/*
 * Walks two names side by side from the front, taking a run of digits as one number where both
 * have a digit and single characters otherwise. The first difference decides, and natural_less()
 * settles what is left equal.
 */
#include "host/drives/natural_order.hpp"

#include <cctype>
#include <compare>

namespace host {
namespace {

// The cast matters: isdigit() and tolower() are undefined for negative char values.
bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

char folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The run of digits at the start of `text`, without its leading zeros.
std::string_view number_at(std::string_view text, std::size_t& length)
{
    // The length counts the zeros too, so that the caller can step past the whole run: "007" gives
    // "7" and 3, "000" gives "0" and 3.
    length = 0;
    while (length < text.size() && is_digit(text[length])) {
        ++length;
    }
    std::string_view number = text.substr(0, length);
    while (number.size() > 1 && number.front() == '0') {
        number.remove_prefix(1);
    }
    return number;
}

std::strong_ordering compare_numbers(std::string_view a, std::string_view b)
{
    // Without leading zeros the longer number is the larger, so digits of any length compare
    // without conversion or overflow.
    if (a.size() != b.size()) {
        return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_naturally(std::string_view a, std::string_view b)
{
    while (!a.empty() && !b.empty()) {
        if (is_digit(a.front()) && is_digit(b.front())) {
            std::size_t a_length = 0;
            std::size_t b_length = 0;
            const auto order = compare_numbers(number_at(a, a_length), number_at(b, b_length));
            if (std::is_neq(order)) {
                return order;
            }
            a.remove_prefix(a_length);
            b.remove_prefix(b_length);
            continue;
        }
        if (const auto order = folded(a.front()) <=> folded(b.front()); std::is_neq(order)) {
            return order;
        }
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    // One name has run out, and the shorter remainder sorts first: "disk" before "disk2".
    return a.size() <=> b.size();
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b)
{
    const auto order = compare_naturally(a, b);
    // Names equal but for case or leading zeros keep a fixed order.
    return std::is_neq(order) ? std::is_lt(order) : a < b;
}

}  // namespace host
