/*
 * Sends a stream to a CUPS queue, either as one raw job with its bytes unchanged or as drawn label
 * sheets with one PDF job each. print_stream() reads everything and looks up the queue first,
 * since the queue's facts can decide between the two and also give the paper size for sheets.
 * Problems go to the error stream through failed(), whose result is the exit status.
 */
#include "viewer/tagview_print.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/printer/cups_queue.hpp"
#include "viewer/command_set_guess.hpp"
#include "viewer/label_split.hpp"
#include "viewer/sheet_drawing.hpp"
#include "viewer/sheet_places.hpp"
#include "viewer/stream_interpreter.hpp"
#include "viewer/tagview_run.hpp"

namespace viewer {
namespace {

using machine::DeviceFault;

// A queue that takes several minutes to take a sheet is not ready.
constexpr auto queue_time_out = std::chrono::seconds(30);

int failed(std::ostream& err, const std::string& message, int status = tagview_failed)
{
    err << "tagview: " << message << '\n';
    return status;
}

std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The whole stream: a job is handed over whole.
std::vector<std::uint8_t> read_all(StreamSource& source)
{
    std::vector<std::uint8_t> bytes;
    // An empty block ends the reading; the caller then asks the source whether a problem was the
    // cause.
    for (auto block = source.next(); !block.empty(); block = source.next()) {
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

int print_sheets(std::span<const std::uint8_t> stream, const TagviewCommand& command, machine::CupsQueue& queue,
                 bool a4, std::ostream& out, std::ostream& err)
{
    const CommandSet set = command.command_set ? *command.command_set : guess_command_set(stream);
    const auto labels = split_labels(interpret(set, stream));
    if (labels.empty()) {
        return failed(err, "no labels in the stream");
    }
    // A stock named on the command line wins over the queue's paper. Otherwise the sheet follows
    // from the size of the labels and from whether the paper is A4. The command's offset is
    // applied in both cases.
    const LabelStock stock =
        moved_stock(command.stock ? *command.stock : default_sheet_stock(label_size_of(labels), a4), command.offset);
    const int places = stock.sheet->labels_per_sheet();
    // check_start() could not test this when no stock was named.
    if (command.start > places) {
        // The queue's paper chose the sheets, but --start is the command line's.
        return failed(err,
                      "--start " + std::to_string(command.start) + " is beyond the " + std::to_string(places) +
                          " labels of a " + stock.name + " sheet",
                      tagview_bad_use);
    }
    const auto pages = pages_for_printing(stream, set, stock, command.start);
    int left = static_cast<int>(labels.size());
    int first = command.start;
    for (std::size_t index = 0; index < pages.size(); ++index) {
        // These counts serve the note printed for each sheet. With 10 labels, 6 places and a start
        // at 3, the first sheet holds min(10, 4) = 4 labels on places 3 to 6, and the second holds
        // the other 6 on places 1 to 6.
        const int on_sheet = std::min(left, places - first + 1);
        const auto pdf = draw_printing_pdf(pages[index]);
        if (pdf.problem) {
            return failed(err, *pdf.problem);
        }
        const int number = static_cast<int>(index) + 1;
        const std::string title = "sheet " + std::to_string(number) + " of " + stock.name;
        if (queue.submit(title, machine::cups_pdf_format, bytes_of(pdf.bytes)) != DeviceFault::none) {
            return failed(err, queue.detail());
        }
        // Written only after the queue has taken the job, so each note stands for a sheet handed
        // over.
        out << sheet_note(stock.name, number, first, first + on_sheet - 1, "queue " + queue.name()) << '\n';
        left -= on_sheet;
        // The start place applies to the first sheet only.
        first = 1;
    }
    return 0;
}

}  // namespace

int print_stream(StreamSource& source, const TagviewCommand& command, std::ostream& out, std::ostream& err)
{
    const auto stream = read_all(source);
    if (source.problem()) {
        return failed(err, *source.problem());
    }
    // The command must hold a print target, as it is dereferenced unchecked.
    const machine::CupsTarget& target = *command.print;
    machine::CupsQueue queue(target.queue, queue_time_out);
    machine::QueueFacts facts;
    if (queue.look_up(facts, true) != DeviceFault::none) {
        return failed(err, queue.detail());
    }
    // A form named on the command line decides alone; the queue's own kind counts only when the
    // choice is left to it.
    const bool raw = target.form == machine::CupsForm::raw ||
                     (target.form == machine::CupsForm::as_the_queue_is && machine::is_raw_queue(facts));
    if (!raw) {
        return print_sheets(stream, command, queue, machine::media_is_a4(facts.media), out, err);
    }
    if (queue.submit("disk labels", machine::cups_raw_format, stream) != DeviceFault::none) {
        return failed(err, queue.detail());
    }
    return 0;
}

}  // namespace viewer
