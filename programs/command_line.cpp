#include "programs/command_line.hpp"

#include <array>
#include <charconv>

#include "machine/long_options.hpp"
#include "machine/printer/sheet_stocks.hpp"

namespace programs {
namespace {

using Problem = std::optional<std::string>;

std::string stock_names()
{
    std::string names;
    for (const auto& stock : machine::built_in_stocks()) {
        names += (names.empty() ? "" : ", ") + stock.name;
    }
    return names;
}

// A name that is not built in is a label template's, which the drawing
// helper looks up before the first screen.
Problem take_stock(MachineWiring& wiring, std::string value)
{
    if (machine::stock_key(value).empty()) {
        return "--stock wants a stock's name: " + stock_names() + ", or a label template's (\"Avery 5196\")";
    }
    wiring.stock = std::move(value);
    return std::nullopt;
}

Problem take_start(MachineWiring& wiring, std::string value)
{
    int start = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), start);
    if (problem != std::errc{} || end != value.data() + value.size() || start < 1) {
        return "--start wants a label place from 1 up, not '" + machine::shown_word(value) + "'";
    }
    wiring.start = start;
    return std::nullopt;
}

Problem take_action(CommandLine& line, Action action)
{
    line.action = action;
    return std::nullopt;
}

using Values = std::vector<std::string>;
using Value = machine::LongOption::Value;

// Every option: how it is written and what it sets.
struct ProgramOption {
    machine::LongOption form;
    Problem (*take)(CommandLine&, Values values);
};

constexpr std::array program_options{
    ProgramOption{{"drive-a", 0, Value::several},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.drive_a = std::move(values);  // a drive given again is wired anew
                      return std::nullopt;
                  }},
    ProgramOption{{"drive-b", 0, Value::several},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.drive_b = std::move(values);
                      return std::nullopt;
                  }},
    ProgramOption{{"printer", 0, Value::one},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.printer = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"stock", 0, Value::one},
                  [](CommandLine& line, Values values) { return take_stock(line.wiring, std::move(values.front())); }},
    ProgramOption{{"start", 0, Value::one},
                  [](CommandLine& line, Values values) { return take_start(line.wiring, std::move(values.front())); }},
    ProgramOption{{"keep", 0, Value::one},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.keep = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"stock-file", 0, Value::one},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.stock_file = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"stock-force", 0, Value::none},
                  [](CommandLine& line, Values) -> Problem {
                      line.wiring.stock_force = true;
                      return std::nullopt;
                  }},
    ProgramOption{{"offset", 0, Value::one},
                  [](CommandLine& line, Values values) -> Problem {
                      line.wiring.offset = std::move(values.front());
                      return std::nullopt;
                  }},
    ProgramOption{{"help", 'h', Value::none}, [](CommandLine& line, Values) { return take_action(line, Action::help); }},
    ProgramOption{{"version", 0, Value::none},
                  [](CommandLine& line, Values) { return take_action(line, Action::version); }},
};

constexpr auto option_forms = [] {
    std::array<machine::LongOption, program_options.size()> forms{};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i] = program_options[i].form;
    }
    return forms;
}();

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line;
    machine::LongOptionReader reader(args, option_forms, machine::Operands::refused);
    while (auto word = reader.next()) {
        const auto& option = program_options[static_cast<std::size_t>(word->option - option_forms.data())];
        if (auto problem = option.take(line, std::move(word->values))) {
            return CommandLineError{std::move(*problem)};
        }
    }
    if (reader.problem()) {
        return CommandLineError{*reader.problem()};
    }
    if (auto problem = machine::options_problem(line.wiring.printer, printer_options_of(line.wiring, nullptr))) {
        return CommandLineError{std::move(*problem)};
    }
    return line;
}

machine::PrinterOptions printer_options_of(const MachineWiring& wiring, machine::SheetNotes* notes)
{
    return {wiring.stock,      wiring.start,       wiring.keep,   notes,
            wiring.stock_file, wiring.stock_force, wiring.offset, wiring.template_places};
}

std::string usage_text(std::string_view program_name)
{
    const std::string name(program_name);
    return "Usage: " + name + " [--drive-a PATH...] [--drive-b PATH...] [--printer TARGET]\n"
           "         [--stock NAME] [--stock-file PATH] [--stock-force] [--start N]\n"
           "         [--offset X,Y] [--keep PATH]\n"
           "Prints labels for floppy disks from the root directory of drive A or B.\n"
           "\n"
           "  --drive-a PATH    drive A: a floppy image (plain, ImageDisk, TeleDisk, CopyQM\n"
           "                    and more, or gzipped), a block device or a folder; several\n"
           "                    images, a folder of them, 'box/*.imd' or @LIST make it a\n"
           "                    disk changer, one image a label (changer:DIR, folder:DIR)\n"
           "  --drive-b PATH    the same for drive B\n"
           "  --printer TARGET  where the printer port LPT1 delivers (default LPT1.PRN):\n"
           "      FILE                a file, appended to\n"
           "      DEVICE              a printer device such as /dev/usb/lp0, written raw\n"
           "      '|COMMAND'          a shell command given each label on standard input\n"
           "      cups:QUEUE          a CUPS queue (cups: the default one): raw or sheets\n"
           "      cups-raw:QUEUE      a CUPS queue given each label's bytes unfiltered\n"
           "      cups-pdf:QUEUE      a CUPS queue given the labels drawn on sheets\n"
           "      NAME.pdf|.png|.svg  the labels drawn as a picture, the stream kept beside\n"
           "  --stock NAME      the label sheets of a CUPS queue, or a picture's stock:\n"
           "                    " +
           stock_names() +
           ",\n"
           "                    or a gLabels template by brand and part (\"Avery 5196\")\n"
           "  --stock-file PATH a template file or folder to look in first\n"
           "  --stock-force     draw on a stock whose labels are too small, clipped\n"
           "  --start N         the sheet's place for the next label, not LABELS.NXT's\n"
           "  --offset X,Y      move the sheets' print right and down (1.5mm,-0.8mm)\n"
           "  --keep PATH       a CUPS queue's printer stream appended to a file too\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: ENTER goes on, S setup, N/X/D sort, E exits, SPACE leaves an error screen\n"
           "Settings are kept in DSET in the current folder; more in " + name + "(1).\n";
}

}  // namespace programs
