/*
 * Passes the stream's bytes through the interpreter, the label splitter and then the sheet or
 * strip layout, which gives finished pages to the caller's sink. Both feed() and finish() place
 * their runs through place(), and both do nothing once contradicted_ is set. The caller then
 * starts again with a new StreamLayout built from choices().
 */
#include "viewer/stream/stream_layout.hpp"

namespace viewer {
namespace {

std::variant<SheetLayout, StripLayout> layout_for(const RenderSettings& settings, const LayoutChoices& choices)
{
    // A stock without a sheet gets the strip, just as no stock does. Places count from 1 in the
    // settings and from 0 here.
    if (settings.stock != nullptr && settings.stock->sheet) {
        return SheetLayout(*settings.stock->sheet, {settings.start - 1, settings.overruns});
    }
    return StripLayout(strip_for(choices.strip_size));
}

}  // namespace

LayoutChoices LayoutChoices::first(const RenderSettings& settings)
{
    LayoutChoices choices;
    choices.command_set = settings.command_set.value_or(CommandSet::epson);
    choices.command_set_settled = settings.command_set.has_value();
    return choices;
}

StreamLayout::StreamLayout(const RenderSettings& settings, const LayoutChoices& choices)
    : choices_(choices), interpreter_(choices.command_set), layout_(layout_for(settings, choices))
{
}

void StreamLayout::feed(std::span<const std::uint8_t> bytes, PageSink& done)
{
    if (contradicted_) {
        return;
    }
    if (!choices_.command_set_settled) {
        // The guess sees a block before the interpreter does. If it names the set already in use,
        // the work so far stands and guessing ends.
        if (const auto told = guess_.feed(bytes)) {
            choices_.command_set_settled = true;
            if (*told != choices_.command_set) {
                choices_.command_set = *told;
                contradicted_ = true;
                return;
            }
        }
    }
    interpreter_.feed(bytes);
    place(interpreter_.take_printed(), done);
}

void StreamLayout::finish(PageSink& done)
{
    if (contradicted_) {
        return;
    }
    interpreter_.finish();
    place(interpreter_.take_printed(), done);
    // The last line can itself turn out too tall, and then the layout is not completed.
    if (!contradicted_) {
        std::visit([&](auto& layout) { layout.finish(done); }, layout_);
    }
}

void StreamLayout::place(std::vector<TextRun> runs, PageSink& done)
{
    for (auto& run : runs) {
        // Asked before the height test, since that test measures from the splitter's label top.
        const bool starts = splitter_.starts_label(run);
        if (too_tall_for_the_strip(run)) {
            choices_.strip_size = LabelSize::three_and_a_half;
            contradicted_ = true;
            return;
        }
        if (auto* sheet = std::get_if<SheetLayout>(&layout_)) {
            sheet->add(std::move(run), starts, splitter_.label_top(), done);
        } else {
            std::get<StripLayout>(layout_).add(std::move(run), done);
        }
    }
}

bool StreamLayout::too_tall_for_the_strip(const TextRun& run) const
{
    return std::holds_alternative<StripLayout>(layout_) && choices_.strip_size == LabelSize::five_and_a_quarter &&
           run.paper - splitter_.label_top() > longest_525_label;
}

}  // namespace viewer
