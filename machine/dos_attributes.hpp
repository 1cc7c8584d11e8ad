// The attribute bits of a DOS directory entry, as they stand in the
// attribute byte of the entry on disk and of the find record.
#pragma once

#include <cstdint>

namespace machine::attribute {

inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume_label = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;

// Every kind of entry: the mask a search passes to see the whole directory.
inline constexpr std::uint8_t any = 0x3F;
// The entry kinds that a search shows only when its mask asks for them.
inline constexpr std::uint8_t special = hidden | system | volume_label | directory;
// The low six bits of a long-file-name slot, which DOS does not list.
inline constexpr std::uint8_t long_name = read_only | hidden | system | volume_label;

}  // namespace machine::attribute
