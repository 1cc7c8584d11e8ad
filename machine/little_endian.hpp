// Little-endian fields in byte buffers. Every access is checked against the
// buffer: a field that does not lie wholly inside it is not read (nothing)
// or not written (false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace machine::little_endian {

[[nodiscard]] constexpr bool holds(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width)
{
    return offset <= bytes.size() && width <= bytes.size() - offset;
}

[[nodiscard]] constexpr std::optional<std::uint32_t> read(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                          std::size_t width)
{
    if (width > 4 || !holds(bytes, offset, width)) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

[[nodiscard]] constexpr std::optional<std::uint16_t> read16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const auto value = read(bytes, offset, 2);
    return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

// Fields of fixed-size records (a boot sector, a directory slot): the offset
// is checked against the record's size when the code is compiled.
template <std::size_t Offset, std::size_t Extent>
[[nodiscard]] constexpr std::uint16_t field16(std::span<const std::uint8_t, Extent> record)
{
    static_assert(Extent != std::dynamic_extent && Offset + 2 <= Extent);
    return static_cast<std::uint16_t>(record[Offset] | (record[Offset + 1] << 8));
}

template <std::size_t Offset, std::size_t Extent>
[[nodiscard]] constexpr std::uint32_t field32(std::span<const std::uint8_t, Extent> record)
{
    static_assert(Extent != std::dynamic_extent && Offset + 4 <= Extent);
    return static_cast<std::uint32_t>(field16<Offset>(record)) |
           (static_cast<std::uint32_t>(field16<Offset + 2>(record)) << 16);
}

constexpr bool write(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width, std::uint32_t value)
{
    if (width > 4 || !holds(bytes, offset, width)) {
        return false;
    }
    for (std::size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return true;
}

}  // namespace machine::little_endian
