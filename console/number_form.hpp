// The display form of numbers: a sign place (a blank, or "-" below zero),
// then the digits, rounded to 7 significant digits for 16-bit integers and
// single precision and to 16 for 32-bit integers and double precision.
#pragma once

#include <cstdint>
#include <string>

namespace console {

[[nodiscard]] std::string number_text(std::int16_t value);
[[nodiscard]] std::string number_text(std::int32_t value);
[[nodiscard]] std::string number_text(float value);
[[nodiscard]] std::string number_text(double value);

// The text cut to `width` characters or padded on the right with blanks.
[[nodiscard]] std::string fit_width(std::string_view text, std::size_t width);

}  // namespace console
