/*
 * Carries printer bytes, or labels already split from them, through the interpreter and the layout
 * to pages and one-page PDFs. Callers count places from 1 while the sheet layout counts from 0, so
 * sheet_pages takes off one. Pages meant for paper get ink_only set before they are drawn;
 * sheet_pages leaves that flag as the layout gave it.
 */
#include "viewer/sheets/sheet_drawing.hpp"

#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/stream_interpreter.hpp"

namespace viewer {
namespace {

std::vector<Page> stream_pages(std::span<const std::uint8_t> stream, std::optional<CommandSet> set,
                               const LabelStock& stock, int first_place)
{
    const RenderSettings settings{set, &stock, first_place};
    return pages_of(stream, settings);
}

}  // namespace

std::vector<Page> pages_for_printing(std::span<const std::uint8_t> stream, std::optional<CommandSet> set,
                                     const LabelStock& stock, int first_place)
{
    auto pages = stream_pages(stream, set, stock, first_place);
    for (auto& page : pages) {
        page.ink_only = true;
    }
    return pages;
}

PagePdf draw_printing_pdf(const Page& page)
{
    return one_page_pdf(page);
}

std::vector<PrintedLabel> labels_in(std::span<const std::uint8_t> stream)
{
    return split_labels(interpret(guess_command_set(stream), stream));
}

std::vector<Page> sheet_pages(std::vector<PrintedLabel> labels, const LabelStock& stock, int first_place)
{
    // Place 3 goes in as index 2. The stock must be one with a sheet, since its geometry is
    // dereferenced here.
    return lay_out_on_sheets(std::move(labels), *stock.sheet, first_place - 1);
}

PagePdf draw_sheet_pdf(std::vector<PrintedLabel> labels, const LabelStock& stock, int first_place)
{
    auto pages = sheet_pages(std::move(labels), stock, first_place);
    // Labels that run on to a second sheet give an error and an empty PDF; no labels at all still
    // make one page.
    if (pages.size() != 1) {
        return {{}, "the labels of a sheet take " + std::to_string(pages.size()) + " pages"};
    }
    pages.front().ink_only = true;
    return draw_printing_pdf(pages.front());
}

}  // namespace viewer
