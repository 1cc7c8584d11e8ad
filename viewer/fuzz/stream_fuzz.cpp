// Any byte stream, decoded under both command sets, split into labels and
// laid out on the strip and on a sheet. Besides the sanitizers' findings it
// stops on a broken promise of the decoder: bytes fed in two pieces print
// what they print in one, the head stays on the print line, the paper only
// moves forward, and the layout fed as the bytes come hands on the pages of
// the whole stream laid out at once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "viewer/stream/command_set_guess.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/label_stock.hpp"
#include "viewer/stream/page_layout.hpp"
#include "viewer/stream/stream_interpreter.hpp"
#include "viewer/stream/stream_layout.hpp"

namespace {

void require(bool kept)
{
    if (!kept) {
        __builtin_trap();
    }
}

std::vector<viewer::TextRun> in_two_pieces(viewer::CommandSet set, std::span<const std::uint8_t> stream)
{
    viewer::StreamInterpreter interpreter(set);
    const std::size_t half = stream.size() / 2;
    interpreter.feed(stream.first(half));
    interpreter.feed(stream.subspan(half));
    interpreter.finish();
    return interpreter.take_printed();
}

void check_runs(const std::vector<viewer::TextRun>& runs)
{
    std::int64_t paper = 0;
    for (const auto& run : runs) {
        require(run.paper >= paper);
        require(run.head >= 0 && run.head + run.length * run.advance <= viewer::print_line_width);
        paper = run.paper;
    }
}

void lay_out_everywhere(const std::vector<viewer::TextRun>& runs, int start)
{
    for (const auto& stock : machine::built_in_stocks()) {
        const int places = stock.sheet ? stock.sheet->labels_per_sheet() : 1;
        const auto pages = viewer::lay_out(viewer::split_labels(runs), stock, 1 + start % places);
        require(!pages.empty());
    }
}

// Unless the stream turns the strip into one of 3.5-inch labels, which
// makes the layout ask to start again.
void lay_out_as_it_comes(viewer::CommandSet set, std::span<const std::uint8_t> stream,
                         const std::vector<viewer::TextRun>& runs)
{
    for (const auto& stock : machine::built_in_stocks()) {
        const viewer::RenderSettings settings{set, &stock, 1};
        viewer::StreamLayout layout(settings, viewer::LayoutChoices::first(settings));
        viewer::PageCollector pages;
        const std::size_t half = stream.size() / 2;
        layout.feed(stream.first(half), pages);
        layout.feed(stream.subspan(half), pages);
        layout.finish(pages);
        if (layout.contradicted()) {
            require(!stock.sheet && layout.choices().strip_size == viewer::LabelSize::three_and_a_half);
            continue;
        }
        const auto whole = viewer::lay_out(viewer::split_labels(runs), stock, 1);
        require(pages.pages.size() == whole.size());
        for (std::size_t page = 0; page < whole.size(); ++page) {
            require(pages.pages[page].texts.size() == whole[page].texts.size());
            require(pages.pages[page].height == whole[page].height);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> stream(data, size);
    static_cast<void>(viewer::guess_command_set(stream));
    for (const auto set : {viewer::CommandSet::epson, viewer::CommandSet::ibm}) {
        const auto runs = viewer::interpret(set, stream);
        check_runs(runs);
        require(in_two_pieces(set, stream) == runs);
        lay_out_everywhere(runs, size > 0 ? data[0] : 0);
        lay_out_as_it_comes(set, stream, runs);
    }
    return 0;
}
