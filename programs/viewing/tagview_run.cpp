#include "programs/viewing/tagview_run.hpp"

#include <variant>

#include "host/system/long_options.hpp"
#include "viewer/drawing/label_presence.hpp"
#include "viewer/drawing/stream_input.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "programs/viewing/tagview_command_line.hpp"
#include "programs/viewing/tagview_print.hpp"

namespace viewer {
namespace {

int fail(std::ostream& err, const std::string& message, int status = tagview_failed)
{
    err << "tagview: " << message << '\n';
    return status;
}

std::string input_name(const TagviewCommand& command)
{
    return command.input == standard_input_name ? "standard input" : machine::shown_word(command.input);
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
    const auto& command = std::get<TagviewCommand>(parsed);
    if (command.action == TagviewCommand::Action::help) {
        out << tagview_usage();
        return 0;
    }
    if (command.action == TagviewCommand::Action::version) {
        out << "tagview (Disk Tagscriber) " << TAGSCR_VERSION << '\n';
        return 0;
    }
    auto input = open_input(command, standard_input);
    if (const auto* problem = std::get_if<std::string>(&input)) {
        return fail(err, *problem);
    }
    StreamSource& source = *std::get<0>(input);
    if (!holds_labels(source)) {
        return fail(err, source.problem() ? *source.problem() : "no labels found in " + input_name(command));
    }
    if (command.print) {
        return print_stream(source, command, out, err);
    }
    const RenderSettings settings{command.command_set, command.stock, command.start};
    if (const auto problem = render_source(source, settings, command.output)) {
        return fail(err, *problem);
    }
    return 0;
}

}  // namespace viewer
