#include "viewer/sheets/sheet_drawing.hpp"

#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/stream_rendering.hpp"

namespace viewer {
namespace {

std::vector<Page> sheet_pages(std::span<const std::uint8_t> stream, std::optional<CommandSet> set,
                              const LabelStock& stock, int first_place)
{
    const RenderSettings settings{set, &stock, first_place};
    return pages_of(stream, settings);
}

}  // namespace

std::vector<Page> pages_for_printing(std::span<const std::uint8_t> stream, std::optional<CommandSet> set,
                                     const LabelStock& stock, int first_place)
{
    auto pages = sheet_pages(stream, set, stock, first_place);
    for (auto& page : pages) {
        page.ink_only = true;
    }
    return pages;
}

PagePdf draw_printing_pdf(const Page& page)
{
    return one_page_pdf(page);
}

PagePdf draw_sheet_pdf(const SheetStream& sheet, const LabelStock& stock)
{
    const auto pages = pages_for_printing(sheet.stream, std::nullopt, stock, sheet.first_place);
    if (pages.size() != 1) {
        return {{}, "the labels of a sheet take " + std::to_string(pages.size()) + " pages"};
    }
    return draw_printing_pdf(pages.front());
}

std::optional<std::string> write_sheet_pictures(std::span<const SheetStream> sheets, const LabelStock& stock,
                                                const std::filesystem::path& output)
{
    const auto format = output_format_of(output);
    if (!format) {
        return "cannot tell the format of '" + output.string() + "'";
    }
    const auto writer = open_page_writer(output, *format);
    for (const auto& sheet : sheets) {
        for (auto& page : sheet_pages(sheet.stream, std::nullopt, stock, sheet.first_place)) {
            writer->take(std::move(page));
        }
    }
    return writer->close();
}

}  // namespace viewer
