// Where the label sheets are drawn, for a print queue or a picture: the one
// place that the sheet code reaches the drawing. A sheet is the printer
// stream of the labels on it and the place its first label takes;
// everything before that place is left blank.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/stream/command_set.hpp"
#include "viewer/stream/label_stock.hpp"
#include "viewer/drawing/page_files.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

struct SheetStream {
    std::span<const std::uint8_t> stream;  // the labels, in the order they take the places
    int first_place = 1;                   // counted from 1, across, then down
};

// The pages for a printer that has the stock in it: only what the head
// printed, each page one sheet. No command set: told from the stream.
[[nodiscard]] std::vector<Page> pages_for_printing(std::span<const std::uint8_t> stream,
                                                   std::optional<CommandSet> set, const LabelStock& stock,
                                                   int first_place);

// One page as a PDF in memory, for a print queue.
[[nodiscard]] PagePdf draw_printing_pdf(const Page& page);

// One sheet as a one-page PDF for a print queue.
[[nodiscard]] PagePdf draw_sheet_pdf(const SheetStream& sheet, const LabelStock& stock);

// Sheets drawn as they look, outlines and used places shown, one page each,
// into a picture file (.pdf, .png or .svg); the problem, if any.
[[nodiscard]] std::optional<std::string> write_sheet_pictures(std::span<const SheetStream> sheets,
                                                              const LabelStock& stock,
                                                              const std::filesystem::path& output);

}  // namespace viewer
