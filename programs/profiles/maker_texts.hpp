// Texts that both programs show about their maker, each of the width its
// place on the screen is made for.
#pragma once

#include <string_view>

namespace programs::maker {

inline constexpr std::string_view first_credit_line = "Floppy Label Writer";
inline constexpr std::string_view second_credit_line = "for Linux 2026";
inline constexpr std::string_view name = "Tagscribe Co.";
inline constexpr std::string_view street = "12 Harbour Street";
inline constexpr std::string_view city = "Springfield, ST 00000-0000";

static_assert(first_credit_line.size() == 19 && second_credit_line.size() == 14);
static_assert(name.size() == 13 && street.size() == 17 && city.size() == 26);

}  // namespace programs::maker
