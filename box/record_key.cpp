/*
 * Draws sixteen random bytes, overwrites six of their bits with the UUID version and variant, and
 * writes them as lower-case hex.
 */
#include "box/record_key.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace box {

std::string new_record_key()
{
    std::random_device source;  // getrandom(2) on Linux
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto word = source();
        for (std::size_t k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    // Keeps the low four bits: 0xB7 becomes 0x47, so the third group starts with 4.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    constexpr const char* digits = "0123456789abcdef";
    std::string key;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gives groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            key += '-';
        }
        key += digits[bytes[i] >> 4];
        key += digits[bytes[i] & 0x0F];
    }
    return key;
}

}  // namespace box
