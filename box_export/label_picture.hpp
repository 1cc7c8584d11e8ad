// A kept label drawn as the viewer draws it: the printer bytes decoded with
// their command set and laid on the continuous strip, the first page as an
// SVG document in memory. Its characters are always there as SVG text where
// they were printed, stretched over the cells they were printed in, so that
// a reader of the picture can select, copy and search them where they stand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace box_export {

enum class LabelDrawing {
    // The strip and the ink as the viewer paints them (each character's
    // shape drawn), the text over it transparent: a disk's own page.
    ink,
    // The label's outline and its characters as visible text in a
    // monospace font, nothing drawn: a few kilobytes, for a page of many
    // labels.
    text,
};

// Nothing when the bytes hold no label or the drawing fails.
[[nodiscard]] std::optional<std::string> label_svg(std::span<const std::uint8_t> label, std::string_view printer_kind,
                                                   LabelDrawing drawing = LabelDrawing::ink);

}  // namespace box_export
