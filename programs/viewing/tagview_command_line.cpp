/*
 * Turns the arguments of tagview and the drawing helper into one TagviewCommand, or into the first
 * problem found. A table pairs each option's written form with a function that stores its value;
 * that function judges the value alone. Rules between options wait until the whole line is read,
 * so options may come in any order. Template stocks are not read here: the caller runs
 * resolve_stock after a successful parse and before it uses the stock, and that repeats the start
 * check, which could not be finished earlier.
 */
#include "programs/viewing/tagview_command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "host/printer/printer_options.hpp"
#include "host/system/long_options.hpp"
#include "machine/stock_fit.hpp"
#include "viewer/drawing/output_format.hpp"
#include "viewer/sheets/label_templates.hpp"

namespace viewer {
namespace {

using Outcome = std::optional<TagviewCommandError>;

// In an Outcome a value means failure and nullopt means success, so a function that stores its
// value ends with nullopt.
Outcome error(std::string message)
{
    return TagviewCommandError{std::move(message)};
}

Outcome take_kind(TagviewCommand& command, std::string_view value)
{
    if (value == "auto") {
        // No command set stands for auto. The reset also undoes an earlier --kind, so the last one
        // given holds.
        command.command_set.reset();
        return std::nullopt;
    }
    const auto set = command_set_named(value);
    if (!set) {
        return error("unknown printer kind '" + host::shown_word(value) + "': use epson, ibm or auto");
    }
    command.command_set = *set;
    return std::nullopt;
}

// A built-in stock is taken at once; any other name is a template's, looked
// up once the command line is read (resolve_stock).
Outcome take_stock(TagviewCommand& command, std::string_view value)
{
    // Refused here because the later checks take an empty stock_name to mean that no --stock was
    // given.
    if (machine::stock_key(value).empty()) {
        return error("--stock wants a stock's name: " + machine::built_in_stock_names() + ", or a label template's");
    }
    command.stock_name = std::string(value);
    // Clears the stock of an earlier --stock. If a built-in name were followed by a template's,
    // the old stock would otherwise stay, and resolve_stock would take the work as done and never
    // look for the template.
    command.stock.reset();
    if (const auto* built_in = machine::find_built_in_stock(value)) {
        command.stock = *built_in;
    }
    return std::nullopt;
}

Outcome take_check_stock(TagviewCommand& command, std::string_view value)
{
    // The option carries both the action and the stock's name, so it needs no --stock beside it.
    command.action = TagviewCommand::Action::check_stock;
    return take_stock(command, value);
}

Outcome take_stock_file(TagviewCommand& command, std::string_view value)
{
    command.stock_file = std::filesystem::path(value);
    return std::nullopt;
}

Outcome take_offset(TagviewCommand& command, std::string_view value)
{
    const auto offset = machine::sheet_offset_of(value);
    if (!offset) {
        return error("--offset wants X,Y in inches or mm within an inch (1.5mm,-0.8mm), not '" +
                     host::shown_word(value) + "'");
    }
    // Both forms are kept: the parsed one to draw with, the text to store in LABELS.NXT and to
    // tell a given "0,0" from no --offset at all.
    command.offset = *offset;
    command.offset_given = std::string(value);
    return std::nullopt;
}

Outcome take_fits(TagviewCommand& command, std::string_view value)
{
    // The result is stored before it is tested; a wrong word leaves it empty, and the error ends
    // the parse.
    command.fits = machine::label_size_named(value);
    if (!command.fits) {
        return error("--fits wants 525 or 35, not '" + host::shown_word(value) + "'");
    }
    return std::nullopt;
}

// A name that is a template's until it is read.
bool names_sheets(const TagviewCommand& command)
{
    // No name gives false, a built-in sheet true and the continuous strip false. A name without a
    // stock yet is a template's and counts as sheets until resolve_stock has read it.
    return !command.stock_name.empty() && (!command.stock || command.stock->sheet);
}

Outcome take_start(TagviewCommand& command, std::string_view value)
{
    int start = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), start);
    // The number must fill the whole word: "3x" stops at the x and is refused, as are "0", "+3",
    // an empty word and a number too large for int.
    if (problem != std::errc{} || end != value.data() + value.size() || start < 1) {
        return error("--start wants a label number from 1 up, not '" + host::shown_word(value) + "'");
    }
    command.start = start;
    // Tells "--start 1" from no --start, which the drawing helper treats differently on label
    // sheets.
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
    // Only the form of the target is judged here; whether it may stand beside -o or a strip stock
    // is settled by check_complete.
    command.print = host::cups_target_of(value);
    if (!command.print) {
        return error("--print wants a CUPS queue: cups:QUEUE, cups-raw:QUEUE or cups-pdf:QUEUE, not '" +
                     host::shown_word(value) + "'");
    }
    return std::nullopt;
}

Outcome take_action(TagviewCommand& command, TagviewCommand::Action action)
{
    // There is one action per command, so of several action options the last one read holds.
    command.action = action;
    return std::nullopt;
}

// An input stream, or with --list-stocks a word to look for: told apart
// once the whole line is read.
Outcome take_input(TagviewCommand& command, std::string_view value)
{
    // Every operand is kept, but only the first becomes the input. Whether a second is one too
    // many depends on --list-stocks, which may still follow.
    command.words.emplace_back(value);
    if (command.input.empty()) {
        command.input = std::string(value);
    }
    return std::nullopt;
}

using Value = host::LongOption::Value;

Outcome take_on_sheet(TagviewCommand& command, std::string_view value)
{
    // Read by the same rule as --start: the whole word, from 1 up.
    int sheet = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), sheet);
    if (problem != std::errc{} || end != value.data() + value.size() || sheet < 1) {
        return error("--on-sheet wants a sheet number from 1, not '" + host::shown_word(value) + "'");
    }
    command.on_sheet = sheet;
    return std::nullopt;
}

// --carried N, --labels-before N: a number of labels, from 0.
template <int TagviewCommand::*Field>
Outcome take_labels(TagviewCommand& command, std::string_view value, std::string_view option)
{
    // One function for several int fields, the field being chosen by the template argument. Unlike
    // --start it accepts 0, since no labels is a valid count.
    int labels = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), labels);
    if (problem != std::errc{} || end != value.data() + value.size() || labels < 0) {
        return error(std::string(option) + " wants a number of labels, not '" + host::shown_word(value) + "'");
    }
    command.*Field = labels;
    return std::nullopt;
}

// Every option: how it is written and what it sets. The last ones are the
// drawing helper's alone.
struct TagviewOption {
    // What the option reader needs to know: the long name, the short letter or 0, and whether a
    // value follows.
    host::LongOption form;
    // A plain function pointer, so the lambdas in the table cannot capture anything. An option
    // without a value is handed an empty one.
    Outcome (*take)(TagviewCommand&, std::string_view value);
};

// The order matters: forms_of cuts the helper's options off the end, and the parser finds a
// function by its position. A new option for both programs goes before "sheets", one for the
// helper alone after it.
constexpr std::array tagview_options{
    TagviewOption{{"kind", 0, Value::one}, take_kind},
    TagviewOption{{"stock", 0, Value::one}, take_stock},
    TagviewOption{{"start", 0, Value::one}, take_start},
    TagviewOption{{"output", 'o', Value::one}, take_output},
    TagviewOption{{"print", 0, Value::one}, take_print},
    TagviewOption{{"stock-file", 0, Value::one}, take_stock_file},
    TagviewOption{{"stock-force", 0, Value::none},
                  [](TagviewCommand& c, std::string_view) -> Outcome {
                      c.stock_force = true;
                      return std::nullopt;
                  }},
    TagviewOption{{"offset", 0, Value::one}, take_offset},
    TagviewOption{
        {"list-stocks", 0, Value::none},
        [](TagviewCommand& c, std::string_view) { return take_action(c, TagviewCommand::Action::list_stocks); }},
    TagviewOption{{"fits", 0, Value::one}, take_fits},
    TagviewOption{
        {"calibration", 0, Value::none},
        [](TagviewCommand& c, std::string_view) { return take_action(c, TagviewCommand::Action::calibration); }},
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
    TagviewOption{{"carried", 0, Value::one},
                  [](TagviewCommand& c, std::string_view value) {
                      return take_labels<&TagviewCommand::carried>(c, value, "--carried");
                  }},
    TagviewOption{{"labels-before", 0, Value::one},
                  [](TagviewCommand& c, std::string_view value) {
                      return take_labels<&TagviewCommand::labels_before>(c, value, "--labels-before");
                  }},
    TagviewOption{{"keep-offset", 0, Value::none},
                  [](TagviewCommand& c, std::string_view) -> Outcome {
                      c.keep_offset = true;
                      return std::nullopt;
                  }},
    TagviewOption{{"earlier", 0, Value::one},
                  [](TagviewCommand& c, std::string_view value) -> Outcome {
                      // Parsed straight into the field. A failed parse is reported and ends the
                      // reading, so a half-read number is never used.
                      const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), c.earlier);
                      if (problem != std::errc{} || end != value.data() + value.size() || c.earlier < 0) {
                          return error("--earlier wants a number of bytes, not '" + host::shown_word(value) + "'");
                      }
                      return std::nullopt;
                  }},
    TagviewOption{{"check-stock", 0, Value::one}, take_check_stock},
};

// Counts the table's tail from "sheets" to "check-stock". It must grow with each option added
// there, or tagview would start to accept the first of them.
constexpr std::size_t helper_only_options = 8;

// Copies the forms out of the table in the same order, because the reader wants an array of forms
// alone. An index into one is therefore an index into the other.
constexpr auto option_forms = [] {
    std::array<host::LongOption, tagview_options.size()> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = tagview_options[i].form;
    }
    return forms;
}();

std::span<const host::LongOption> forms_of(TagviewProgram program)
{
    // The span looks into a static array, so it may outlive this call. The shorter list is the
    // front of the same array: 21 options less 8 leave tagview the first 13, and their positions
    // do not change.
    const std::span<const host::LongOption> all(option_forms);
    return program == TagviewProgram::draw_helper ? all : all.first(all.size() - helper_only_options);
}

Outcome check_start(const TagviewCommand& command)
{
    // Place 1 is accepted with any stock, the strip included; only a higher number needs a sheet.
    if (command.start == 1) {
        return std::nullopt;
    }
    // A queue that draws chooses its sheets itself when none is named.
    const bool sheets_by_default = command.print && command.stock_name.empty();
    if (!sheets_by_default && !names_sheets(command)) {
        return error("--start needs a sheet stock (--stock " + machine::built_in_stock_names() + " or a template)");
    }
    if (!command.stock) {
        return std::nullopt;  // the queue's sheets, or a template's, checked when they are known
    }
    // The sheet is there: a stock without one has failed names_sheets above, and without a stock
    // name there is no stock to get this far. On a sheet of 30 places 30 passes and 31 is refused.
    if (const int places = command.stock->sheet->labels_per_sheet(); command.start > places) {
        return error(machine::start_beyond_sheet(command.start, places, command.stock->name));
    }
    return std::nullopt;
}

Outcome check_options(const TagviewCommand& command)
{
    // --list-stocks may use --stock-file without a name, to list what that file or folder holds.
    if ((command.stock_file || command.stock_force) && command.stock_name.empty() &&
        command.action != TagviewCommand::Action::list_stocks) {
        return error(std::string(command.stock_file ? "--stock-file" : "--stock-force") + " goes with --stock NAME");
    }
    if (command.fits && command.action != TagviewCommand::Action::list_stocks &&
        command.action != TagviewCommand::Action::check_stock) {
        return error("--fits goes with --list-stocks");
    }
    if (command.action == TagviewCommand::Action::check_stock && !command.fits) {
        return error("--check-stock NAME wants --fits 525 or 35");
    }
    // "--offset 0,0" moves nothing and so passes without a sheet stock, which lets it stand on any
    // command line.
    const bool moved = command.offset != machine::SheetOffset{};
    // A queue without a named stock is let through, since it picks sheets of its own.
    if (moved && !names_sheets(command) && !(command.print && command.stock_name.empty())) {
        return error("--offset moves the print on label sheets: --stock " + machine::built_in_stock_names() +
                     " or a template");
    }
    if (command.action == TagviewCommand::Action::calibration) {
        // A template passes here on its name alone; whether it can be found is known only in
        // resolve_stock.
        if (!names_sheets(command)) {
            return error("--calibration draws a sheet: --stock " + machine::built_in_sheet_names() + " or a template");
        }
        if (command.output.empty() || !output_format_of(command.output)) {
            return error("--calibration wants -o NAME.pdf, NAME.png or NAME.svg");
        }
    }
    return std::nullopt;
}

Outcome check_complete(const TagviewCommand& command)
{
    // The other actions read no printer stream, so they need no input, and only --calibration
    // needs an output.
    if (command.action != TagviewCommand::Action::render) {
        return check_options(command);
    }
    if (auto problem = check_options(command)) {
        return problem;
    }
    if (command.input.empty()) {
        return error("no input stream given (a file, or - for standard input; try --help)");
    }
    if (command.print && !command.output.empty()) {
        return error("either -o OUTPUT or --print QUEUE, not both");
    }
    // With a queue there is no output whose format could be checked, so this branch ends before
    // those tests.
    if (command.print) {
        // Only the strip fails here: a named stock that is no sheet cannot go to a queue.
        if (!command.stock_name.empty() && !names_sheets(command)) {
            return error(host::queue_wants_sheets());
        }
        return check_start(command);
    }
    if (command.output.empty()) {
        return error("no output file given: -o NAME.pdf, NAME.png or NAME.svg, or --print cups:QUEUE");
    }
    if (!output_format_of(command.output)) {
        return error("cannot tell the format of '" + host::shown_word(command.output.string()) +
                     "': name it .pdf, .png or .svg");
    }
    // For a template this says only that a start is allowed; the number is compared with the
    // sheet's places later.
    return check_start(command);
}

}  // namespace

std::variant<TagviewCommand, TagviewCommandError> parse_tagview_command_line(std::span<const std::string_view> args,
                                                                             TagviewProgram program)
{
    TagviewCommand command;
    const auto forms = forms_of(program);
    host::LongOptionReader reader(args, forms, host::Operands::taken);
    while (auto word = reader.next()) {
        const std::string_view value = word->values.empty() ? std::string_view{} : word->values.front();
        // An operand has no option. For the others the distance from the start of `forms` is the
        // position in tagview_options: --start is the third form, so 2 leads to take_start.
        auto problem =
            word->option == nullptr
                ? take_input(command, value)
                : tagview_options[static_cast<std::size_t>(word->option - forms.data())].take(command, value);
        if (problem) {
            return *problem;
        }
        // Returns at once, without reading the rest or checking the whole: "--help --start x"
        // shows the help, while "--start x --help" reports the bad number first.
        if (command.action == TagviewCommand::Action::help || command.action == TagviewCommand::Action::version) {
            return command;
        }
    }
    // The loop also ends when the reader meets a word it cannot take, so its problem has to be
    // asked for before the command is judged.
    if (reader.problem()) {
        return TagviewCommandError{*reader.problem()};
    }
    // Decided only now because --list-stocks may stand before or after its words.
    if (command.action == TagviewCommand::Action::list_stocks) {
        command.input.clear();  // the operands are words to look for
    } else if (command.words.size() > 1) {
        return TagviewCommandError{"more than one input stream given: '" + host::shown_word(command.words[0]) +
                                   "' and '" + host::shown_word(command.words[1]) + "'"};
    }
    if (auto problem = check_complete(command)) {
        return *problem;
    }
    return command;
}

std::string tagview_usage()
{
    std::string stocks;
    for (const auto& stock : machine::built_in_stocks()) {
        std::string name(stock.name);
        // Pads each name to 14 columns, and with at least two spaces: a name of 5 characters fills
        // up to 14, one of 13 grows to 15 and pushes its description one column right.
        name.resize(std::max<std::size_t>(name.size() + 2, 14), ' ');
        stocks += "      " + name + stock.description + "\n";
    }
    return "Usage: tagview [--kind KIND] [--stock NAME] [--start N] INPUT -o OUTPUT\n"
           "       tagview [--kind KIND] [--stock NAME] [--start N] INPUT --print QUEUE\n"
           "       tagview --list-stocks [--fits 525|35] [WORD...]\n"
           "       tagview --calibration --stock NAME -o OUTPUT\n"
           "Draws the labels in a printer stream of tagscr21 or tagscrsl at true size,\n"
           "as the dot-matrix printer would print them. INPUT is a file the printer port\n"
           "wrote, or - for standard input; OUTPUT ends in .pdf, .png or .svg (a PNG or\n"
           "SVG holds one page: further pages go to NAME-2.png, NAME-3.png, ...).\n"
           "\n"
           "  --kind KIND          auto (default) tells it from the stream; epson or ibm\n"
           "                       force either\n"
           "  --stock NAME         the label stock, one of:\n" +
           stocks +
           "                       or a gLabels template by brand and part (\"Avery 5196\")\n"
           "  --stock-file PATH    a template file or folder to look in first\n"
           "  --stock-force        draw on a stock whose labels are too small, clipped\n"
           "  --start N            on a sheet, put the first label on place N (1: top left)\n"
           "  --offset X,Y         move the print on a sheet right and down, in inches or\n"
           "                       mm (1.5mm,-0.8mm), for a printer that places it off\n"
           "  --list-stocks        list the stocks found: name, page, labels a sheet, label\n"
           "                       size, description, where from; --fits 525 or 35 those\n"
           "                       that hold the 5.25-inch or the 3.5-inch label; WORDs\n"
           "                       those whose name or description holds every word\n"
           "  --calibration        draw a test sheet of the stock to print and measure\n"
           "  -o, --output OUTPUT  the file to write: NAME.pdf, NAME.png or NAME.svg\n"
           "  --print QUEUE        print on a CUPS queue instead: cups:QUEUE (cups: the\n"
           "                       default one) gets the stream as it is when raw, else\n"
           "                       the labels drawn on sheets, one job a sheet, Letter or\n"
           "                       A4 ones unless --stock names them; cups-raw:QUEUE and\n"
           "                       cups-pdf:QUEUE force either\n"
           "  -h, --help           show this text\n"
           "  --version            show the version\n";
}

std::optional<std::string> resolve_stock(TagviewCommand& command)
{
    // Nothing to do without a name or with a built-in stock, so a second call after a successful
    // one changes nothing.
    if (command.stock_name.empty() || command.stock) {
        return std::nullopt;
    }
    // Reads templates, with the --stock-file path among the sources, which is why it waits until
    // the whole line is known.
    auto found = find_stock(command.stock_name, default_stock_sources(command.stock_file));
    if (!found.stock) {
        return found.problem;
    }
    command.stock = std::move(found.stock);
    // The parser let the start pass because the sheet was unknown. With a template of 10 places,
    // "--start 11" gets through the parse and is refused here; so is any start above 1 if the
    // template turns out to have no sheet.
    if (auto problem = check_start(command)) {
        return problem->message;
    }
    return std::nullopt;
}

}  // namespace viewer
