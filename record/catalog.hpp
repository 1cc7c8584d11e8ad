// The catalogue of one disk: up to 128 root-directory entries held as
// parallel columns of fixed-width texts, positions 1 to 128.
#pragma once

#include <array>
#include <string>

namespace record {

inline constexpr int catalog_capacity = 128;

struct Catalog {
    using Column = std::array<std::string, catalog_capacity + 1>;  // index 0 unused
    Column name_field;
    Column ext_field;
    Column size_field;
    Column date_text;
    Column time_text;
    Column label_text;
};

}  // namespace record
