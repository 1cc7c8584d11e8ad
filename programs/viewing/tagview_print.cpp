#include "programs/viewing/tagview_print.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/printer/cups_queue.hpp"
#include "machine/sheet_stocks.hpp"
#include "programs/viewing/tagview_run.hpp"
#include "viewer/drawing/label_presence.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/sheets/sheet_drawing.hpp"
#include "viewer/stream/label_split.hpp"
#include "viewer/stream/sheet_places.hpp"
#include "viewer/stream/stream_interpreter.hpp"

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
    for (auto block = source.next(); !block.empty(); block = source.next()) {
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

// The places of a sheet that its labels took, counted from 1; none for a
// sheet left blank.
std::optional<std::pair<int, int>> places_taken(const Page& page)
{
    std::optional<std::pair<int, int>> taken;
    for (const auto& text : page.texts) {
        for (std::size_t index = 0; index < page.labels.size(); ++index) {
            if (text.clip == page.labels[index]) {
                const int place = static_cast<int>(index) + 1;
                taken = taken ? std::pair{std::min(taken->first, place), std::max(taken->second, place)}
                              : std::pair{place, place};
            }
        }
    }
    return taken;
}

// Each sheet goes to the queue as soon as the layout has completed it.
class QueueSheets final : public PageSink {
public:
    QueueSheets(host::CupsQueue& queue, const LabelStock& stock, std::ostream& out)
        : queue_(queue), stock_(stock), out_(out)
    {
    }

    void take(Page page) override
    {
        ++number_;
        const auto taken = places_taken(page);
        if (problem_ || !taken) {
            return;  // a sheet the labels left blank is not printed
        }
        page.ink_only = true;
        const auto pdf = draw_printing_pdf(page);
        if (pdf.problem) {
            problem_ = pdf.problem;
            return;
        }
        const std::string title = "sheet " + std::to_string(number_) + " of " + stock_.name;
        if (queue_.submit(title, host::cups_pdf_format, bytes_of(pdf.bytes)) != DeviceFault::none) {
            problem_ = queue_.detail();
            return;
        }
        out_ << sheet_note(stock_.name, number_, taken->first, taken->second, "queue " + queue_.name()) << '\n';
    }

    [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }

private:
    host::CupsQueue& queue_;
    const LabelStock& stock_;
    std::ostream& out_;
    int number_ = 0;
    std::optional<std::string> problem_;
};

// The labels drawn on sheets, the stream read once and each sheet sent as
// it is complete, so that neither the stream nor its pages are held.
int print_sheets(StreamSource& source, const TagviewCommand& command, host::CupsQueue& queue, bool a4,
                 std::ostream& out, std::ostream& err)
{
    const CommandSet set = command.command_set ? *command.command_set : command_set_of(source);
    const LabelStock stock = moved_stock(
        command.stock
            ? *command.stock
            : machine::default_sheet(first_label_size(source), a4 ? machine::Paper::a4 : machine::Paper::letter),
        command.offset);
    const int places = stock.sheet->labels_per_sheet();
    if (command.start > places) {
        // The queue's paper chose the sheets, but --start is the command line's.
        return failed(err, machine::start_beyond_sheet(command.start, places, stock.name), tagview_bad_use);
    }
    QueueSheets sheets(queue, stock, out);
    std::vector<Overrun> overruns;
    const RenderSettings settings{set, &stock, command.start, &overruns};
    const auto problem = lay_out_once(source, settings, sheets);
    for (const auto& overrun : overruns) {
        err << "tagview: " << overrun.text() << '\n';
    }
    if (problem || sheets.problem()) {
        return failed(err, problem ? *problem : *sheets.problem());
    }
    return 0;
}

}  // namespace

int print_stream(StreamSource& source, const TagviewCommand& command, std::ostream& out, std::ostream& err)
{
    const host::CupsTarget& target = *command.print;
    host::CupsQueue queue(target.queue, queue_time_out);
    host::QueueFacts facts;
    if (queue.look_up(facts, true) != DeviceFault::none) {
        return failed(err, queue.detail());
    }
    const bool raw = target.form == host::CupsForm::raw ||
                     (target.form == host::CupsForm::as_the_queue_is && host::is_raw_queue(facts));
    if (!raw) {
        return print_sheets(source, command, queue, host::media_is_a4(facts.media), out, err);
    }
    const auto stream = read_all(source);  // a raw job is handed over whole
    if (source.problem()) {
        return failed(err, *source.problem());
    }
    if (queue.submit("disk labels", host::cups_raw_format, stream) != DeviceFault::none) {
        return failed(err, queue.detail());
    }
    return 0;
}

}  // namespace viewer
