#include "programs/viewing/tagview_command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "host/system/long_options.hpp"
#include "viewer/drawing/output_format.hpp"

namespace viewer {
namespace {

using Outcome = std::optional<TagviewCommandError>;

Outcome error(std::string message)
{
    return TagviewCommandError{std::move(message)};
}

Outcome take_kind(TagviewCommand& command, std::string_view value)
{
    if (value == "auto") {
        command.command_set.reset();
        return std::nullopt;
    }
    const auto set = command_set_named(value);
    if (!set) {
        return error("unknown printer kind '" + machine::shown_word(value) + "': use epson, ibm or auto");
    }
    command.command_set = *set;
    return std::nullopt;
}

std::string stock_names()
{
    std::string names;
    for (const auto& stock : label_stocks()) {
        names += (names.empty() ? "" : ", ") + std::string(stock.name);
    }
    return names;
}

Outcome take_stock(TagviewCommand& command, std::string_view value)
{
    command.stock = find_label_stock(value);
    if (command.stock == nullptr) {
        return error("unknown stock '" + machine::shown_word(value) + "': use one of " + stock_names());
    }
    return std::nullopt;
}

Outcome take_start(TagviewCommand& command, std::string_view value)
{
    int start = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), start);
    if (problem != std::errc{} || end != value.data() + value.size() || start < 1) {
        return error("--start wants a label number from 1 up, not '" + machine::shown_word(value) + "'");
    }
    command.start = start;
    command.start_given = true;
    return std::nullopt;
}

Outcome take_output(TagviewCommand& command, std::string_view value)
{
    command.output = std::filesystem::path(value);
    return std::nullopt;
}

Outcome take_print(TagviewCommand& command, std::string_view value)
{
    command.print = machine::cups_target_of(value);
    if (!command.print) {
        return error("--print wants a CUPS queue: cups:QUEUE, cups-raw:QUEUE or cups-pdf:QUEUE, not '" +
                     machine::shown_word(value) + "'");
    }
    return std::nullopt;
}

Outcome take_action(TagviewCommand& command, TagviewCommand::Action action)
{
    command.action = action;
    return std::nullopt;
}

Outcome take_input(TagviewCommand& command, std::string_view value)
{
    if (!command.input.empty()) {
        return error("more than one input stream given: '" + machine::shown_word(command.input) + "' and '" +
                     machine::shown_word(value) + "'");
    }
    command.input = std::string(value);
    return std::nullopt;
}

using Value = machine::LongOption::Value;

Outcome take_on_sheet(TagviewCommand& command, std::string_view value)
{
    int sheet = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), sheet);
    if (problem != std::errc{} || end != value.data() + value.size() || sheet < 1) {
        return error("--on-sheet wants a sheet number from 1, not '" + machine::shown_word(value) + "'");
    }
    command.on_sheet = sheet;
    return std::nullopt;
}

// Every option: how it is written and what it sets. The last ones are the
// drawing helper's alone.
struct TagviewOption {
    machine::LongOption form;
    Outcome (*take)(TagviewCommand&, std::string_view value);
};

constexpr std::array tagview_options{
    TagviewOption{{"kind", 0, Value::one}, take_kind},
    TagviewOption{{"stock", 0, Value::one}, take_stock},
    TagviewOption{{"start", 0, Value::one}, take_start},
    TagviewOption{{"output", 'o', Value::one}, take_output},
    TagviewOption{{"print", 0, Value::one}, take_print},
    TagviewOption{{"help", 'h', Value::none},
                  [](TagviewCommand& c, std::string_view) { return take_action(c, TagviewCommand::Action::help); }},
    TagviewOption{{"version", 0, Value::none},
                  [](TagviewCommand& c, std::string_view) { return take_action(c, TagviewCommand::Action::version); }},
    TagviewOption{{"sheets", 0, Value::none},
                  [](TagviewCommand& c, std::string_view) -> Outcome {
                      c.sheets = true;
                      return std::nullopt;
                  }},
    TagviewOption{{"destination", 0, Value::one},
                  [](TagviewCommand& c, std::string_view value) -> Outcome {
                      c.destination = std::string(value);
                      return std::nullopt;
                  }},
    TagviewOption{{"on-sheet", 0, Value::one}, take_on_sheet},
};

constexpr std::size_t helper_only_options = 3;

constexpr auto option_forms = [] {
    std::array<machine::LongOption, tagview_options.size()> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = tagview_options[i].form;
    }
    return forms;
}();

std::span<const machine::LongOption> forms_of(TagviewProgram program)
{
    const std::span<const machine::LongOption> all(option_forms);
    return program == TagviewProgram::draw_helper ? all : all.first(all.size() - helper_only_options);
}

Outcome check_start(const TagviewCommand& command)
{
    if (command.start == 1) {
        return std::nullopt;
    }
    // A queue that draws chooses its sheets itself when none is named.
    const bool sheets_by_default = command.print && command.stock == nullptr;
    if (!sheets_by_default && (command.stock == nullptr || !command.stock->sheet)) {
        return error("--start needs a sheet stock (--stock " + stock_names() + ")");
    }
    if (command.stock == nullptr) {
        return std::nullopt;
    }
    if (const int places = command.stock->sheet->labels_per_sheet(); command.start > places) {
        return error("--start " + std::to_string(command.start) + " is beyond the " + std::to_string(places) +
                     " labels of a " + std::string(command.stock->name) + " sheet");
    }
    return std::nullopt;
}

Outcome check_complete(const TagviewCommand& command)
{
    if (command.input.empty()) {
        return error("no input stream given (a file, or - for standard input; try --help)");
    }
    if (command.print && !command.output.empty()) {
        return error("either -o OUTPUT or --print QUEUE, not both");
    }
    if (command.print) {
        if (command.stock != nullptr && !command.stock->sheet) {
            return error("a CUPS queue prints on label sheets: --stock letter-525, a4-525, letter-35 or a4-35");
        }
        return check_start(command);
    }
    if (command.output.empty()) {
        return error("no output file given: -o NAME.pdf, NAME.png or NAME.svg, or --print cups:QUEUE");
    }
    if (!output_format_of(command.output)) {
        return error("cannot tell the format of '" + machine::shown_word(command.output.string()) +
                     "': name it .pdf, .png or .svg");
    }
    return check_start(command);
}

}  // namespace

std::variant<TagviewCommand, TagviewCommandError> parse_tagview_command_line(std::span<const std::string_view> args,
                                                                              TagviewProgram program)
{
    TagviewCommand command;
    const auto forms = forms_of(program);
    machine::LongOptionReader reader(args, forms, machine::Operands::taken);
    while (auto word = reader.next()) {
        const std::string_view value = word->values.empty() ? std::string_view{} : word->values.front();
        auto problem = word->option == nullptr
                           ? take_input(command, value)
                           : tagview_options[static_cast<std::size_t>(word->option - forms.data())].take(command, value);
        if (problem) {
            return *problem;
        }
        if (command.action != TagviewCommand::Action::render) {
            return command;
        }
    }
    if (reader.problem()) {
        return TagviewCommandError{*reader.problem()};
    }
    if (auto problem = check_complete(command)) {
        return *problem;
    }
    return command;
}

std::string tagview_usage()
{
    std::string stocks;
    for (const auto& stock : label_stocks()) {
        std::string name(stock.name);
        name.resize(std::max<std::size_t>(name.size() + 2, 14), ' ');
        stocks += "      " + name + std::string(stock.description) + "\n";
    }
    return "Usage: tagview [--kind KIND] [--stock NAME] [--start N] INPUT -o OUTPUT\n"
           "       tagview [--kind KIND] [--stock NAME] [--start N] INPUT --print QUEUE\n"
           "Draws the labels in a printer stream of tagscr21 or tagscrsl at true size,\n"
           "as the dot-matrix printer would print them. INPUT is a file the printer port\n"
           "wrote, or - for standard input; OUTPUT ends in .pdf, .png or .svg (a PNG or\n"
           "SVG holds one page: further pages go to NAME-2.png, NAME-3.png, ...).\n"
           "\n"
           "  --kind KIND          auto (default) tells it from the stream; epson or ibm\n"
           "                       force either\n"
           "  --stock NAME         the label stock, one of:\n" +
           stocks +
           "  --start N            on a sheet, put the first label on place N (1: top left)\n"
           "  -o, --output OUTPUT  the file to write: NAME.pdf, NAME.png or NAME.svg\n"
           "  --print QUEUE        print on a CUPS queue instead: cups:QUEUE (cups: the\n"
           "                       default one) gets the stream as it is when raw, else\n"
           "                       the labels drawn on sheets, one job a sheet, Letter or\n"
           "                       A4 ones unless --stock names them; cups-raw:QUEUE and\n"
           "                       cups-pdf:QUEUE force either\n"
           "  -h, --help           show this text\n"
           "  --version            show the version\n";
}

}  // namespace viewer
