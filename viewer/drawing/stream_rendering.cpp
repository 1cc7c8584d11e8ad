#include "viewer/drawing/stream_rendering.hpp"

#include <memory>

#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/page_files.hpp"

namespace viewer {
namespace {

// Lays the source out into the sink that `start_pass` makes fresh for each
// pass over it, until a pass ends without the stream contradicting a
// choice, the reading fails, or `stopped` says the sink has had enough.
template <typename StartPass, typename Stopped>
void lay_out_source(StreamSource& source, const RenderSettings& settings, StartPass start_pass, Stopped stopped)
{
    LayoutChoices choices = LayoutChoices::first(settings);
    for (;;) {
        if (settings.overruns != nullptr) {
            settings.overruns->clear();  // told again by this pass
        }
        PageSink& sink = start_pass();
        StreamLayout layout(settings, choices);
        source.rewind();
        for (auto block = source.next(); !block.empty(); block = source.next()) {
            layout.feed(block, sink);
            if (layout.contradicted() || stopped()) {
                break;
            }
        }
        if (source.problem() || stopped()) {
            return;
        }
        layout.finish(sink);
        if (!layout.contradicted()) {
            return;
        }
        choices = layout.choices();
    }
}

}  // namespace

std::vector<Page> pages_of(std::span<const std::uint8_t> stream, const RenderSettings& settings)
{
    MemoryStream source(stream);
    PageCollector collected;
    lay_out_source(
        source, settings,
        [&]() -> PageSink& {
            collected.pages.clear();
            return collected;
        },
        [] { return false; });
    return std::move(collected.pages);
}

std::optional<std::string> lay_out_once(StreamSource& source, const RenderSettings& settings, PageSink& sink)
{
    StreamLayout layout(settings, LayoutChoices::first(settings));
    source.rewind();
    for (auto block = source.next(); !block.empty(); block = source.next()) {
        layout.feed(block, sink);
    }
    if (source.problem()) {
        return source.problem();
    }
    layout.finish(sink);
    return std::nullopt;
}

std::optional<std::string> render_stream(std::span<const std::uint8_t> stream, const RenderSettings& settings,
                                         const std::filesystem::path& output)
{
    MemoryStream source(stream);
    return render_source(source, settings, output);
}

std::optional<std::string> render_source(StreamSource& source, const RenderSettings& settings,
                                         const std::filesystem::path& output)
{
    const auto format = output_format_of(output);
    if (!format) {
        return "cannot tell the format of '" + output.string() + "': name it .pdf, .png or .svg";
    }
    std::unique_ptr<PageWriter> writer;
    lay_out_source(
        source, settings,
        [&]() -> PageSink& {
            writer.reset();  // a PDF of a void pass is removed before the next one starts
            writer = open_page_writer(output, *format);
            return *writer;
        },
        [&] { return writer->problem().has_value(); });
    if (source.problem()) {
        return source.problem();
    }
    return writer->close();
}

}  // namespace viewer
