/*
 * Turns a whole stream in memory into pages and writes them, with pages_of() doing the layout and
 * render_stream() adding the output format and the writing.
 */
#include "viewer/stream_rendering.hpp"

#include "viewer/command_set_guess.hpp"
#include "viewer/label_split.hpp"
#include "viewer/output_format.hpp"
#include "viewer/page_files.hpp"
#include "viewer/stream_interpreter.hpp"

namespace viewer {

std::vector<Page> pages_of(std::span<const std::uint8_t> stream, const RenderSettings& settings)
{
    const CommandSet set = settings.command_set ? *settings.command_set : guess_command_set(stream);
    // A null stock stands for the continuous strip, whose name must be in the stock list, as the
    // result is dereferenced unchecked.
    const LabelStock& stock = settings.stock != nullptr ? *settings.stock : *find_label_stock(continuous_stock_name);
    return lay_out(split_labels(interpret(set, stream)), stock, settings.start);
}

std::optional<std::string> render_stream(std::span<const std::uint8_t> stream, const RenderSettings& settings,
                                         const std::filesystem::path& output)
{
    // Settled first, so that an unusable name is refused before any layout work.
    const auto format = output_format_of(output);
    if (!format) {
        return "cannot tell the format of '" + output.string() + "': name it .pdf, .png or .svg";
    }
    const auto pages = pages_of(stream, settings);
    return write_pages(pages, output, *format);
}

}  // namespace viewer
