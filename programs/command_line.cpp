/*
 * Turns the argument words into a CommandLine, or into the text of the first problem met. A table
 * pairs each option's written form with a function that checks and stores its values; the reader
 * matches words against a copy of the forms, and the matched form's position picks the function.
 * Once the words are used up, the printer options are checked together against the printer target,
 * through the same translation from wiring that callers can use. The usage text is kept by hand,
 * apart from the printer targets and the stock names, which come from their own tables.
 */
#include "programs/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "box/disk_place.hpp"
#include "host/printer/printer_options.hpp"
#include "host/printer/printer_target_forms.hpp"
#include "host/system/long_options.hpp"
#include "machine/sheet_stocks.hpp"

namespace programs {
namespace {

using Problem = std::optional<std::string>;

// The check and its message both use this limit, but usage_text spells out "1 to 99" by hand, so a
// change here needs one there too.
constexpr int record_copies_limit = 99;

// A line for each printer target, from the table of them.
std::string printer_target_lines()
{
    // Counted without the six spaces of indent, so a short form's description starts after 26
    // characters.
    constexpr std::size_t form_width = 20;
    std::string lines;
    for (const auto& target : host::printer_target_forms()) {
        std::string form(target.form);
        // resize would cut a long form, so the width is never less than the form plus one space: a
        // form of 8 characters is padded to 20, one of 25 grows to 26 and pushes its description
        // to the right.
        form.resize(std::max(form.size() + 1, form_width), ' ');
        lines += "      " + form + std::string(target.line) + "\n";
    }
    return lines;
}

// A name that is not built in is a label template's, which the drawing
// helper looks up before the first screen.
Problem take_stock(MachineWiring& wiring, std::string value)
{
    // Only a name whose key is empty is refused here. What is stored below is the name as it was
    // typed, not the key.
    if (machine::stock_key(value).empty()) {
        return "--stock wants a stock's name: " + machine::built_in_stock_names() +
               ", or a label template's (\"Avery 5196\")";
    }
    wiring.stock = std::move(value);
    return std::nullopt;
}

// start_place returns either a number or a problem's text. The text is dealt with first, so
// std::get<int> cannot meet the wrong alternative and throw, and the wiring is left alone when the
// value is refused.
Problem take_start(MachineWiring& wiring, const std::string& value)
{
    auto start = host::start_place(value);
    if (auto* problem = std::get_if<std::string>(&start)) {
        return std::move(*problem);
    }
    wiring.start = std::get<int>(start);
    return std::nullopt;
}

Problem take_copies(CommandLine& line, std::string value)
{
    int copies = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), copies);
    // The whole word must be a number. from_chars skips no spaces and takes no plus sign; "3x"
    // stops at the x, so `end` falls short. An empty word and "99999999999" come back with an
    // error code, while "0", "-1" and "100" parse but fail the range.
    if (problem != std::errc{} || end != value.data() + value.size() || copies < 1 || copies > record_copies_limit) {
        return "--copies wants a number from 1 to " + std::to_string(record_copies_limit) + ", not '" +
               host::shown_word(value) + "'";
    }
    line.options.copies = copies;
    return std::nullopt;
}

// A printer time-out of a second to an hour, in whole seconds.
constexpr int longest_printer_time_out = 3600;

// Reads the word as take_copies does, with its own range: "3600" is taken, "3601" is out of range,
// and "1.5" is refused because the parse stops at the dot. The result stays in the wiring;
// printer_options_of does not pass it on.
Problem take_printer_time_out(MachineWiring& wiring, std::string value)
{
    int seconds = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (problem != std::errc{} || end != value.data() + value.size() || seconds < 1 ||
        seconds > longest_printer_time_out) {
        return "--timeout wants seconds from 1 to " + std::to_string(longest_printer_time_out) + ", not '" +
               host::shown_word(value) + "'";
    }
    wiring.printer_time_out = std::chrono::seconds(seconds);
    return std::nullopt;
}

// A later action replaces an earlier one, so "--help --version" ends as version. Setting it does
// not stop the parse: a bad value further on still turns the whole command line into an error.
Problem take_action(CommandLine& line, Action action)
{
    line.action = action;
    return std::nullopt;
}

using Values = std::vector<std::string>;
using Value = host::LongOption::Value;

// Every option: how it is written and what it sets.
struct ProgramOption {
    host::LongOption form;
    // Returns nothing when the values were stored, otherwise the error text. It is a plain
    // function pointer, so the lambdas in the table must capture nothing. The values are handed
    // over for good, and a function may move the strings out.
    Problem (*take)(CommandLine&, Values&& values);
};

// The array's size follows from its entries, and option_forms is built from it, so a new option
// needs only an entry here to be parsed, and a line in usage_text to be described. Entries of
// Value::one call values.front() without a test and so rely on the reader to deliver a value.
constexpr std::array program_options{
    ProgramOption{{"drive-a", 0, Value::several},
                  [](CommandLine& line, Values&& values) -> Problem {
                      line.wiring.drive_a = std::move(values);  // a drive given again is wired anew
                      return std::nullopt;
                  }},
    ProgramOption{{"drive-b", 0, Value::several},
                  [](CommandLine& line, Values&& values) -> Problem {
                      line.wiring.drive_b = std::move(values);
                      return std::nullopt;
                  }},
    ProgramOption{{"printer", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      // Stored without a check, because a target can only be judged together with
                      // options that may come later on the line; parse_command_line does that at
                      // the end.
                      line.wiring.printer = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{
        {"stock", 0, Value::one},
        [](CommandLine& line, Values&& values) { return take_stock(line.wiring, std::move(values.front())); }},
    ProgramOption{{"start", 0, Value::one},
                  [](CommandLine& line, Values&& values) { return take_start(line.wiring, values.front()); }},
    ProgramOption{{"timeout", 0, Value::one},
                  [](CommandLine& line, Values&& values) {
                      return take_printer_time_out(line.wiring, std::move(values.front()));
                  }},
    ProgramOption{{"keep", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      line.wiring.keep = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"stock-file", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      line.wiring.stock_file = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"stock-force", 0, Value::none},
                  [](CommandLine& line, Values&&) -> Problem {
                      line.wiring.stock_force = true;
                      return std::nullopt;
                  }},
    ProgramOption{{"offset", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      // Kept as text here; a value such as "1.5mm,-0.8mm" is not taken apart in
                      // this function.
                      line.wiring.offset = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"keep-offset", 0, Value::none},
                  [](CommandLine& line, Values&&) -> Problem {
                      line.wiring.keep_offset = true;
                      return std::nullopt;
                  }},
    ProgramOption{{"catalog", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      // An empty value can reach this point, for example from an unset shell
                      // variable in quotes, and is refused before anything is stored.
                      if (values.front().empty()) {
                          return std::string("--catalog wants a file name or a server's connection");
                      }
                      line.options.catalog = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"station", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      if (values.front().empty()) {
                          return std::string("--station wants a name");
                      }
                      line.options.station = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"box", 0, Value::one},
                  [](CommandLine& line, Values&& values) -> Problem {
                      // The name is checked before it is moved into the options, and the option's
                      // name is put in front of the problem so that the user sees which value was
                      // meant.
                      if (auto problem = box::box_name_problem(values.front())) {
                          return "--box: " + *problem;
                      }
                      line.options.box = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"whole-device", 0, Value::none},
                  [](CommandLine& line, Values&&) -> Problem {
                      line.options.whole_device = true;
                      return std::nullopt;
                  }},
    ProgramOption{{"copies", 0, Value::one},
                  [](CommandLine& line, Values&& values) { return take_copies(line, std::move(values.front())); }},
    ProgramOption{{"help", 'h', Value::none},
                  [](CommandLine& line, Values&&) { return take_action(line, Action::help); }},
    ProgramOption{{"version", 0, Value::none},
                  [](CommandLine& line, Values&&) { return take_action(line, Action::version); }},
};

// The reader wants the bare forms in one array. They are copied at compile time in table order, so
// index i means the same option in both arrays; parse_command_line depends on that.
constexpr auto option_forms = [] {
    std::array<host::LongOption, program_options.size()> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = program_options[i].form;
    }
    return forms;
}();

}  // namespace

// Gives a complete CommandLine or an error, never a half-filled line: what was stored before a
// problem is dropped with the local `line`.
std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line;
    host::LongOptionReader reader(args, option_forms, host::Operands::refused);
    while (auto word = reader.next()) {
        // The reader's word points at the matching element of option_forms, so subtracting the
        // array's start gives the table index: --printer is the third form, which gives 2 and
        // program_options[2]. This holds only while the reader is given option_forms itself, not a
        // copy.
        const auto& option = program_options[static_cast<std::size_t>(word->option - option_forms.data())];
        if (auto problem = option.take(line, std::move(word->values))) {
            return CommandLineError{std::move(*problem)};
        }
    }
    // The loop also ends when the reader gives up on a word, so the end of the words and a failure
    // can only be told apart here.
    if (reader.problem()) {
        return CommandLineError{*reader.problem()};
    }
    // This has to wait until all words are read, since "--stock" may stand before or after
    // "--printer". It needs no sheet notes, hence the null pointer, and it runs for --help and
    // --version too.
    if (auto problem = host::options_problem(line.wiring.printer, printer_options_of(line.wiring, nullptr))) {
        return CommandLineError{std::move(*problem)};
    }
    return line;
}

// Copies the wiring's printer settings, leaving the target and the time-out to be passed
// separately. Only the pointer `notes` is copied, so the object behind it must live as long as the
// options use it.
host::PrinterOptions printer_options_of(const MachineWiring& wiring, host::SheetNotes* notes,
                                        std::vector<int> sheet_holds)
{
    host::PrinterOptions options;
    options.stock = wiring.stock;
    options.start = wiring.start;
    options.keep = wiring.keep;
    options.notes = notes;
    options.sheet_holds = std::move(sheet_holds);
    options.stock_file = wiring.stock_file;
    options.stock_force = wiring.stock_force;
    options.offset = wiring.offset;
    options.keep_offset = wiring.keep_offset;
    // No entry of the option table sets this, so during the parse it still has its initial value.
    options.template_places = wiring.template_places;
    return options;
}

std::string usage_text(std::string_view program_name)
{
    const std::string name(program_name);
    // The first literal is joined to a std::string, which makes the later + signs string joins.
    // The printer target lines end in a newline of their own, so the next literal starts straight
    // with an option; the stock names do not, so a comma and newline follow them.
    return "Usage: " + name +
           " [--drive-a PATH...] [--drive-b PATH...] [--printer TARGET]\n"
           "         [--timeout S] [--stock NAME] [--stock-file PATH] [--stock-force]\n"
           "         [--start N] [--offset X,Y] [--keep-offset] [--keep PATH]\n"
           "         [--catalog DB] [--station NAME] [--box NAME] [--whole-device]\n"
           "         [--copies N]\n"
           "Prints labels for floppy disks from the root directory of drive A or B.\n"
           "\n"
           "  --drive-a PATH    drive A: a floppy image (plain, ImageDisk, TeleDisk, CopyQM\n"
           "                    and more, or gzipped), a block device or a folder; several\n"
           "                    images, a folder of them, 'box/*.imd' or @LIST make it a\n"
           "                    disk changer, one image a label (changer:DIR, folder:DIR)\n"
           "  --drive-b PATH    the same for drive B\n"
           "  --printer TARGET  where the printer port LPT1 delivers (default LPT1.PRN):\n" +
           printer_target_lines() +
           "  --timeout S       how long the printer may take nothing before the error\n"
           "                    screen says it is not ready (seconds, default 10)\n"
           "  --stock NAME      the label sheets of a CUPS queue, or a picture's stock:\n"
           "                    " +
           machine::built_in_stock_names() +
           ",\n"
           "                    or a gLabels template by brand and part (\"Avery 5196\")\n"
           "  --stock-file PATH a template file or folder to look in first\n"
           "  --stock-force     draw on a stock whose labels are too small, clipped\n"
           "  --start N         the sheet's place for the next label, not LABELS.NXT's\n"
           "  --offset X,Y      move the sheets' print right and down (1.5mm,-0.8mm)\n"
           "  --keep-offset     keep --offset X,Y for the printer, in LABELS.NXT, for the\n"
           "                    runs without --offset (--offset 0,0 takes it away)\n"
           "  --keep PATH       a CUPS queue's printer stream appended to a file too\n"
           "  --catalog DB      keep every disk of the run in this box catalogue, for\n"
           "                    tagbox to list, find, export and reprint: an SQLite\n"
           "                    file, or a PostgreSQL server (postgresql://HOST/DB,\n"
           "                    'host=HOST ...'), whose records wait in DISKS.PND\n"
           "                    while it is away\n"
           "  --station NAME    the station the records name (default: the host name)\n"
           "  --box NAME        put each disk recorded in this box, at its next free slot\n"
           "  --whole-device    record every folder of a real drive's disk too, not only\n"
           "                    its root (an image or folder is always read whole)\n"
           "  --copies N        print each label N times (1 to 99)\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: ENTER goes on, S setup, N/X/D sort, E exits, SPACE leaves an error screen\n"
           "Settings are kept in DSET in the current folder; more in " +
           name + "(1).\n";
}

}  // namespace programs
