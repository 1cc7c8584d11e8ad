/*
 * Turns a command line into an exit status, settling the cheap questions before touching the
 * stream. Help, version and the stock list return first, then the stock is resolved, and only then
 * is the input opened. One source then passes through the check for labels, the check of their
 * size against a named sheet, and finally the print queue or the renderer. Helpers write their own
 * line on the error stream and hand back a status, which run_tagview returns unchanged.
 */
#include "programs/viewing/tagview_run.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/system/long_options.hpp"
#include "machine/stock_fit.hpp"
#include "programs/viewing/tagview_command_line.hpp"
#include "programs/viewing/tagview_print.hpp"
#include "viewer/drawing/calibration_sheet.hpp"
#include "viewer/drawing/label_presence.hpp"
#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/page_files.hpp"
#include "viewer/drawing/stream_input.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/sheets/label_templates.hpp"

namespace viewer {
namespace {

int fail(std::ostream& err, const std::string& message, int status = tagview_failed)
{
    err << "tagview: " << message << '\n';
    return status;
}

std::string input_name(const TagviewCommand& command)
{
    return command.input == standard_input_name ? "standard input" : host::shown_word(command.input);
}

// Works byte by byte; the lambda takes unsigned char because std::tolower is undefined for
// negative values other than EOF, which a plain char above 127 can be.
std::string lower_case(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Whether the stock's name or description holds each word, in any case.
bool holds_words(const machine::LabelStock& stock, const std::vector<std::string>& words)
{
    // The blank keeps the end of the name and the start of the description from joining into a
    // false match. Words match as substrings, so "LETTER" and "35" both find letter-35, and an
    // empty list of words accepts every stock.
    const std::string text = lower_case(stock.name + " " + stock.description);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return text.find(lower_case(word)) != std::string::npos; });
}

// The stocks found, one a line: name, page, labels a sheet, label size,
// description, where it came from; with --fits only those that hold that
// label, with words those whose name or description holds them. The
// templates skipped have a line each on the standard error.
int list_stocks(const TagviewCommand& command, std::ostream& out, std::ostream& err)
{
    const auto list = every_stock(default_stock_sources(command.stock_file));
    for (const auto& skipped : list.skipped) {
        err << "tagview: " << skipped << '\n';
    }
    for (const auto& stock : list.stocks) {
        if ((command.fits && machine::fit_problem(stock, *command.fits)) || !holds_words(stock, command.words)) {
            continue;
        }
        out << stock_line(stock) << '\n';
    }
    return 0;
}

// Relies on the caller for a resolved stock that has a sheet and for an output name with a known
// format, since all three are dereferenced unchecked. A failed write is learnt from close().
int draw_calibration(const TagviewCommand& command, std::ostream& err)
{
    const auto writer = open_page_writer(command.output, *output_format_of(command.output));
    writer->take(calibration_page(*command.stock->sheet, command.offset, command.stock->name));
    if (const auto problem = writer->close()) {
        return fail(err, *problem);
    }
    return 0;
}

// A named sheet stock must hold the stream's labels, unless forced (the
// stream is then not looked at for its label size).
std::optional<std::string> fit_problem_for(const TagviewCommand& command, StreamSource& source)
{
    if (!command.stock || !command.stock->sheet || command.stock_force) {
        return std::nullopt;
    }
    return machine::fit_refusal(*command.stock, first_label_size(source), command.stock_force);
}

std::variant<std::unique_ptr<StreamSource>, std::string> open_input(const TagviewCommand& command,
                                                                    std::istream& standard_input)
{
    if (command.input == standard_input_name) {
        return open_stream(standard_input, "standard input");
    }
    return open_stream_file(command.input);
}

}  // namespace

int run_tagview(std::span<const std::string_view> args, std::istream& standard_input, std::ostream& out,
                std::ostream& err)
{
    const auto parsed = parse_tagview_command_line(args);
    if (const auto* problem = std::get_if<TagviewCommandError>(&parsed)) {
        return fail(err, problem->message, tagview_bad_use);
    }
    // A copy that can be changed, because resolve_stock fills in a template's stock.
    auto command = std::get<TagviewCommand>(parsed);
    if (command.action == TagviewCommand::Action::help) {
        out << tagview_usage();
        return 0;
    }
    if (command.action == TagviewCommand::Action::version) {
        out << "tagview (Disk Tagscriber) " << TAGSCR_VERSION << '\n';
        return 0;
    }
    if (command.action == TagviewCommand::Action::list_stocks) {
        return list_stocks(command, out, err);
    }
    // Has to come before the calibration sheet and the fit check, which both read command.stock.
    if (const auto problem = resolve_stock(command)) {
        return fail(err, *problem, tagview_bad_use);
    }
    if (command.action == TagviewCommand::Action::calibration) {
        return draw_calibration(command, err);
    }
    auto input = open_input(command, standard_input);
    if (const auto* problem = std::get_if<std::string>(&input)) {
        return fail(err, *problem);
    }
    StreamSource& source = *std::get<0>(input);
    // No labels can also mean that reading failed, so the source's own problem is told first.
    if (!holds_labels(source)) {
        return fail(err, source.problem() ? *source.problem() : "no labels found in " + input_name(command));
    }
    if (const auto problem = fit_problem_for(command, source)) {
        return fail(err, *problem, tagview_bad_use);
    }
    // Leaves with the stock unmoved: print_stream applies the offset itself when it draws sheets,
    // and moving it here as well would shift the labels twice.
    if (command.print) {
        return print_stream(source, command, out, err);
    }
    std::vector<Overrun> overruns;
    const auto stock = command.stock ? std::optional(moved_stock(*command.stock, command.offset)) : std::nullopt;
    // Holds pointers to the local stock and overruns, so both must outlive the render_source call;
    // a null stock means none was named.
    const RenderSettings settings{command.command_set, stock ? &*stock : nullptr, command.start, &overruns};
    const auto problem = render_source(source, settings, command.output);
    // Overruns are told even when rendering failed, and alone they leave the status at 0.
    for (const auto& overrun : overruns) {
        err << "tagview: " << overrun.text() << '\n';
    }
    if (problem) {
        return fail(err, *problem);
    }
    return 0;
}

}  // namespace viewer
