/*
 * Turns the arguments into a TagviewCommand or one error message. The parser looks up each option
 * in a table and calls its handler, which checks the value by itself and stores it in the command.
 * Rules that join several options, such as a start place and its stock, wait until all arguments
 * are read, so options can come in any order. The handlers and checks share one convention: an
 * empty Outcome means success.
 */
#include "viewer/tagview_command_line.hpp"

#include <algorithm>
#include <charconv>

#include "viewer/output_format.hpp"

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
        // An empty command set means that it is to be guessed from the stream, so this also undoes
        // an earlier --kind.
        command.command_set.reset();
        return std::nullopt;
    }
    const auto set = command_set_named(value);
    if (!set) {
        return error("unknown printer kind '" + std::string(value) + "': use epson, ibm or auto");
    }
    command.command_set = *set;
    return std::nullopt;
}

std::string stock_names()
{
    std::string names;
    for (const auto& stock : label_stocks()) {
        // The separator goes before each name but the first, so an empty list gives an empty
        // string.
        names += (names.empty() ? "" : ", ") + std::string(stock.name);
    }
    return names;
}

Outcome take_stock(TagviewCommand& command, std::string_view value)
{
    // The command keeps a pointer to the stock found, not a copy of it.
    command.stock = find_label_stock(value);
    if (command.stock == nullptr) {
        return error("unknown stock '" + std::string(value) + "': use one of " + stock_names());
    }
    return std::nullopt;
}

Outcome take_start(TagviewCommand& command, std::string_view value)
{
    int start = 0;
    // The whole value must be a number: for \"12x\" the parse succeeds but stops at the x, so the
    // end test refuses it. An empty value or one too large for an int comes back as a problem, and
    // 0 or a negative number fails the lower limit. The upper limit depends on the stock and is
    // tested later.
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), start);
    if (problem != std::errc{} || end != value.data() + value.size() || start < 1) {
        return error("--start wants a label number from 1 up, not '" + std::string(value) + "'");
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
    // The target is empty when the value has none of the forms named in the message.
    command.print = machine::cups_target_of(value);
    if (!command.print) {
        return error("--print wants a CUPS queue: cups:QUEUE, cups-raw:QUEUE or cups-pdf:QUEUE, not '" +
                     std::string(value) + "'");
    }
    return std::nullopt;
}

struct ValueOption {
    std::string_view name;
    Outcome (*take)(TagviewCommand&, std::string_view);
};

// Two spellings can share a handler, as -o and --output do. Each handler overwrites what it stored
// before, so the last use of a repeated option counts.
constexpr ValueOption value_options[] = {
    {"--kind", take_kind}, {"--stock", take_stock}, {"--start", take_start},
    {"-o", take_output},   {"--output", take_output}, {"--print", take_print},
};

const ValueOption* find_value_option(std::string_view name)
{
    for (const auto& option : value_options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Tests the start place against the stock, so it must run after all options are taken. Place 1
// passes with any stock, the strip included.
Outcome check_start(const TagviewCommand& command)
{
    if (command.start == 1) {
        return std::nullopt;
    }
    // A queue that draws chooses its sheets itself when none is named.
    const bool sheets_by_default = command.print && command.stock == nullptr;
    // Past this test, the stock is either null, with a queue to print on, or one with a sheet, so
    // the sheet can be dereferenced below.
    if (!sheets_by_default && (command.stock == nullptr || !command.stock->sheet)) {
        return error("--start needs a sheet stock (--stock " + stock_names() + ")");
    }
    // The sheet is not known yet, so the upper limit is left to print_sheets(), which tests it
    // once the stock is chosen.
    if (command.stock == nullptr) {
        return std::nullopt;
    }
    // On a sheet of 6 labels, --start 6 passes and --start 7 is refused.
    if (const int places = command.stock->sheet->labels_per_sheet(); command.start > places) {
        return error("--start " + std::to_string(command.start) + " is beyond the " + std::to_string(places) +
                     " labels of a " + std::string(command.stock->name) + " sheet");
    }
    return std::nullopt;
}

// The order decides which message is shown when several things are wrong: the input comes first,
// then the clash of output and queue, then what the chosen destination needs.
Outcome check_complete(const TagviewCommand& command)
{
    if (command.input.empty()) {
        return error("no input stream given (a file, or - for standard input; try --help)");
    }
    if (command.print && !command.output.empty()) {
        return error("either -o OUTPUT or --print QUEUE, not both");
    }
    if (command.print) {
        // No stock at all is allowed here, because the sheets are then chosen when printing.
        if (command.stock != nullptr && !command.stock->sheet) {
            return error("a CUPS queue prints on label sheets: --stock letter-525, a4-525, letter-35 or a4-35");
        }
        return check_start(command);
    }
    if (command.output.empty()) {
        return error("no output file given: -o NAME.pdf, NAME.png or NAME.svg, or --print cups:QUEUE");
    }
    // Refused here, before any of the stream is read.
    if (!output_format_of(command.output)) {
        return error("cannot tell the format of '" + command.output.string() + "': name it .pdf, .png or .svg");
    }
    return check_start(command);
}

}  // namespace

std::variant<TagviewCommand, TagviewCommandError> parse_tagview_command_line(std::span<const std::string_view> args)
{
    TagviewCommand command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Help and version return at once, without the completeness checks, so they need no input
        // or output. A mistake in an earlier argument is still reported first.
        if (arg == "--help" || arg == "-h") {
            command.action = TagviewCommand::Action::help;
            return command;
        }
        if (arg == "--version") {
            command.action = TagviewCommand::Action::version;
            return command;
        }
        // The name for standard input is tested first, because it would otherwise be taken for an
        // option.
        if (arg == standard_input_name || !arg.starts_with('-')) {
            if (!command.input.empty()) {
                return TagviewCommandError{"more than one input stream given: '" + command.input + "' and '" +
                                           std::string(arg) + "'"};
            }
            command.input = std::string(arg);
            continue;
        }
        // Only the first equals sign splits, so \"--output=a=b.pdf\" gives the value \"a=b.pdf\".
        // Without one, substr() takes the whole argument as the name.
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const ValueOption* option = find_value_option(name);
        if (option == nullptr) {
            return TagviewCommandError{"unknown option '" + std::string(arg) + "' (try --help)"};
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value whatever it looks like, even with a leading
            // dash, and the loop then skips it.
            value = args[++i];
        } else {
            return TagviewCommandError{"option '" + std::string(name) + "' needs a value"};
        }
        if (auto problem = option->take(command, value)) {
            return *problem;
        }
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
        // Pads to 14 columns, or to two spaces past a longer name: 8 characters become 14, and 13
        // become 15.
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
           "  --kind KIND          epson (default), ibm, or auto to tell it from the stream\n"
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
