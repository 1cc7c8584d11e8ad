/*
 * Adds a pHYs chunk to a finished PNG held in memory. The chunk is put together as length, type,
 * data and checksum, with numbers in big-endian order, and inserted straight after the header
 * chunk, ahead of the image data as the format demands.
 */
#include "viewer/png_resolution.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace viewer {
namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::size_t header_chunk_end = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR

// One entry for each byte value, worked out at compile time, so that crc32 takes a byte per step
// instead of a bit.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        c = crc_table[(c ^ static_cast<unsigned char>(byte)) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

void append_big_endian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(static_cast<unsigned char>((value >> shift) & 0xFFU));
    }
}

std::string resolution_chunk(double dots_per_inch)
{
    // An inch is 0.0254 metres, so 300 dots per inch become 11811 per metre.
    const auto per_metre = static_cast<std::uint32_t>(std::lround(dots_per_inch / 0.0254));
    std::string body = "pHYs";
    append_big_endian(body, per_metre);
    append_big_endian(body, per_metre);
    body += '\x01';  // the unit is the metre
    std::string chunk;
    // The length counts the data alone, 4 + 4 + 1 bytes, while the checksum below covers the type
    // name as well.
    append_big_endian(chunk, 9);
    chunk += body;
    append_big_endian(chunk, crc32(body));
    return chunk;
}

}  // namespace

std::string with_resolution(std::string png, double dots_per_inch)
{
    const std::string_view view(png);
    // The length is tested first, since substr throws when its start lies past the end.
    if (view.size() < header_chunk_end || !view.starts_with(png_signature) || view.substr(12, 4) != "IHDR") {
        return png;
    }
    png.insert(header_chunk_end, resolution_chunk(dots_per_inch));
    return png;
}

}  // namespace viewer
