// A kept label drawn as the viewer draws it: the printer bytes decoded with
// their command set and laid on the continuous strip, the first page as an
// SVG document in memory, its characters also there as (transparent) SVG
// text where they were printed, to be selected and searched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace box_export {

// Nothing when the bytes hold no label or the drawing fails.
[[nodiscard]] std::optional<std::string> label_svg(std::span<const std::uint8_t> label, std::string_view printer_kind);

}  // namespace box_export
