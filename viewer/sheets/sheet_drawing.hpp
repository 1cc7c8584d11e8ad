// Where the label sheets are drawn, for a print queue or a picture: the one
// place that the sheet code reaches the drawing. A sheet is the labels on
// it, decoded once from the printer stream as they came, and the place its
// first label takes; everything before that place is left blank.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/drawing/page_files.hpp"
#include "viewer/stream/command_set.hpp"
#include "viewer/stream/label_stock.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

// The pages for a printer that has the stock in it: only what the head
// printed, each page one sheet. No command set: told from the stream.
[[nodiscard]] std::vector<Page> pages_for_printing(std::span<const std::uint8_t> stream, std::optional<CommandSet> set,
                                                   const LabelStock& stock, int first_place);

// One page as a PDF in memory, for a print queue.
[[nodiscard]] PagePdf draw_printing_pdf(const Page& page);

// The labels of a stream, its command set told from it.
[[nodiscard]] std::vector<PrintedLabel> labels_in(std::span<const std::uint8_t> stream);

// A sheet's labels from place `first_place` (counted from 1) on, drawn as
// they look: outlines and used places shown.
[[nodiscard]] std::vector<Page> sheet_pages(std::vector<PrintedLabel> labels, const LabelStock& stock, int first_place);

// One sheet as a one-page PDF for a print queue.
[[nodiscard]] PagePdf draw_sheet_pdf(std::vector<PrintedLabel> labels, const LabelStock& stock, int first_place);

}  // namespace viewer
