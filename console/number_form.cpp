/*
 * Turns a number into its display text in two steps: the magnitude is rounded to a string of
 * decimal digits with a power of ten, then laid out in fixed or exponent form. The overloads
 * differ only in precision and in the exponent letter, E or D. The sign is handled apart, so the
 * digit functions see positive values.
 */
#include "console/number_form.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace console {
namespace {

constexpr int single_digits = 7;
constexpr int double_digits = 16;

// The significant digits of |value| rounded half up to `precision` digits,
// trailing zeros dropped, and the power of ten of the last digit kept.
struct Decimal {
    std::string digits;
    int last_exponent = 0;
};

// 1234.5678 to 7 digits: the eighth digit is 8, so 1234567 becomes 1234568, and with exponent 3
// the last digit stands at 10^-3. The value must be finite and not zero, and the precision at most
// 60, or there is no digit to round by.
Decimal round_half_up(double magnitude, int precision)
{
    // Sixty digits show the exact binary value far enough that the digit
    // after the last kept one decides the rounding without a second rounding
    // in between. to_chars ignores the locale: the point is always '.'.
    char buffer[128];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 60);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const auto e_position = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e_position)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = std::atoi(std::string(text.substr(e_position + 1)).c_str());
    const bool round_up = digits[static_cast<std::size_t>(precision)] >= '5';
    digits.resize(static_cast<std::size_t>(precision));
    if (round_up) {
        // The carry runs left through the nines. If all are nines, a 1 goes in front and the
        // exponent grows: 9999999.5 to 7 digits becomes 1 at 10^7.
        auto i = digits.size();
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[i - 1];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    return {digits, exponent - static_cast<int>(digits.size()) + 1};
}

// Digits 12 at 10^2 give 1200, 125 at 10^-1 give 12.5, and 5 at 10^-2 give .05, with no zero
// before the point.
std::string fixed_form(const Decimal& d)
{
    const int n = static_cast<int>(d.digits.size());
    if (d.last_exponent >= 0) {
        return d.digits + std::string(static_cast<std::size_t>(d.last_exponent), '0');
    }
    const int integer_digits = n + d.last_exponent;
    if (integer_digits > 0) {
        const auto split = static_cast<std::size_t>(integer_digits);
        return d.digits.substr(0, split) + "." + d.digits.substr(split);
    }
    return "." + std::string(static_cast<std::size_t>(-integer_digits), '0') + d.digits;
}

std::string exponent_form(const Decimal& d, char marker)
{
    // Moves the exponent from the last digit to the first, where the point goes: 15 at 10^-8 gives
    // 1.5E-07.
    const int exponent = d.last_exponent + static_cast<int>(d.digits.size()) - 1;
    std::string text(1, d.digits[0]);
    if (d.digits.size() > 1) {
        text += "." + d.digits.substr(1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "%c%c%02d", marker, exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

std::string format(double value, int precision, char marker)
{
    const std::string sign = value < 0 ? "-" : " ";
    if (value == 0 || !std::isfinite(value)) {
        return sign + "0";
    }
    const Decimal d = round_half_up(std::fabs(value), precision);
    const int n = static_cast<int>(d.digits.size());
    // Fixed form needs the last digit within `precision` places of the point and the whole number
    // within `precision` digits. At precision 7, .0000001 stays fixed, while 10000000 needs eight
    // digits and becomes 1E+07.
    const bool fixed = std::abs(d.last_exponent) <= precision && d.last_exponent + n <= precision;
    return sign + (fixed ? fixed_form(d) : exponent_form(d, marker));
}

}  // namespace

std::string number_text(std::int16_t value)
{
    return format(value, single_digits, 'E');
}

std::string number_text(std::int32_t value)
{
    // A 32-bit integer has at most ten digits, so 16 keep it exact.
    return format(value, double_digits, 'D');
}

std::string number_text(float value)
{
    return format(static_cast<double>(value), single_digits, 'E');
}

std::string number_text(double value)
{
    return format(value, double_digits, 'D');
}

std::string fit_width(std::string_view text, std::size_t width)
{
    std::string fitted(text.substr(0, width));
    fitted.resize(width, ' ');
    return fitted;
}

}  // namespace console
