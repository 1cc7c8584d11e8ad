// --offset X,Y: how far everything drawn on a sheet is moved, right and
// down, for a printer that does not place the page exactly. Each length is
// in inches, or in millimetres with "mm" ("1.5mm,-0.8mm", "0.06,-0.03in").
#pragma once

#include <optional>
#include <string_view>

namespace machine {

struct SheetOffset {
    double across = 0;  // inches, to the right
    double down = 0;    // inches, down the page

    bool operator==(const SheetOffset&) const = default;
};

// A printer that places the page an inch off is broken, not out of line.
inline constexpr double largest_offset = 1.0;

// The offset, or nothing when the text is not two lengths within an inch.
[[nodiscard]] std::optional<SheetOffset> sheet_offset_of(std::string_view text);

}  // namespace machine
