#include "programs/command_line.hpp"

#include <array>
#include <charconv>

#include "machine/printer/printer_options.hpp"
#include "machine/printer/sheet_stocks.hpp"

namespace programs {
namespace {

using Problem = std::optional<std::string>;

constexpr int record_copies_limit = 99;

std::string shown(std::string_view arg);

std::string stock_names()
{
    std::string names;
    for (const auto& stock : machine::sheet_stock_names()) {
        names += (names.empty() ? "" : ", ") + std::string(stock.name);
    }
    return names;
}

Problem take_stock(MachineWiring& wiring, std::string value)
{
    if (machine::find_sheet_stock(value) == nullptr) {
        return "unknown stock '" + shown(value) + "': use one of " + stock_names();
    }
    wiring.stock = std::move(value);
    return std::nullopt;
}

Problem take_start(MachineWiring& wiring, std::string value)
{
    int start = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), start);
    if (problem != std::errc{} || end != value.data() + value.size() || start < 1) {
        return "--start wants a label place from 1 up, not '" + shown(value) + "'";
    }
    wiring.start = start;
    return std::nullopt;
}

Problem take_copies(CommandLine& line, std::string value)
{
    int copies = 0;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), copies);
    if (problem != std::errc{} || end != value.data() + value.size() || copies < 1 || copies > record_copies_limit) {
        return "--copies wants a number from 1 to " + std::to_string(record_copies_limit) + ", not '" +
               shown(value) + "'";
    }
    line.options.copies = copies;
    return std::nullopt;
}

struct ValueOption {
    std::string_view name;
    Problem (*store)(CommandLine&, std::string value);
    // Where words after the value go (more images for a drive), or nullptr.
    std::vector<std::string>* (*more)(CommandLine&);
};

constexpr std::array value_options{
    ValueOption{"--drive-a",
                [](CommandLine& l, std::string v) -> Problem {
                    l.wiring.drive_a = {std::move(v)};
                    return std::nullopt;
                },
                [](CommandLine& l) { return &l.wiring.drive_a; }},
    ValueOption{"--drive-b",
                [](CommandLine& l, std::string v) -> Problem {
                    l.wiring.drive_b = {std::move(v)};
                    return std::nullopt;
                },
                [](CommandLine& l) { return &l.wiring.drive_b; }},
    ValueOption{"--printer",
                [](CommandLine& l, std::string v) -> Problem {
                    l.wiring.printer = std::move(v);
                    return std::nullopt;
                },
                nullptr},
    ValueOption{"--stock", [](CommandLine& l, std::string v) { return take_stock(l.wiring, std::move(v)); }, nullptr},
    ValueOption{"--start", [](CommandLine& l, std::string v) { return take_start(l.wiring, std::move(v)); }, nullptr},
    ValueOption{"--keep",
                [](CommandLine& l, std::string v) -> Problem {
                    l.wiring.keep = std::move(v);
                    return std::nullopt;
                },
                nullptr},
    ValueOption{"--catalog",
                [](CommandLine& l, std::string v) -> Problem {
                    if (v.empty()) {
                        return std::string("--catalog wants a file name");
                    }
                    l.options.catalog = std::move(v);
                    return std::nullopt;
                },
                nullptr},
    ValueOption{"--copies", take_copies, nullptr},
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

// An argument as the one line of an error shows it: control bytes as '?',
// so that none of them reaches the terminal.
std::string shown(std::string_view arg)
{
    std::string text(arg);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '?';
        }
    }
    return text;
}

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line;
    // The drive whose images the shell may have spread over several words.
    std::vector<std::string>* images = nullptr;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (images != nullptr && !arg.starts_with("-")) {
            images->emplace_back(arg);
            continue;
        }
        images = nullptr;
        if (arg == "--help" || arg == "-h") {
            line.action = Action::help;
            continue;
        }
        if (arg == "--version") {
            line.action = Action::version;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const ValueOption* option = arg.starts_with("--") ? find_value_option(name) : nullptr;
        if (option == nullptr) {
            return CommandLineError{"unknown option '" + shown(arg) + "' (try --help)"};
        }
        std::string value;
        if (equals != std::string_view::npos) {
            value = std::string(arg.substr(equals + 1));
        } else if (i + 1 < args.size()) {
            value = std::string(args[++i]);
        } else {
            return CommandLineError{"option '" + shown(name) + "' needs a value"};
        }
        if (auto problem = option->store(line, std::move(value))) {
            return CommandLineError{std::move(*problem)};
        }
        images = option->more != nullptr ? option->more(line) : nullptr;
    }
    const auto& w = line.wiring;
    if (auto problem = machine::options_problem(w.printer, {w.stock, w.start, w.keep})) {
        return CommandLineError{std::move(*problem)};
    }
    return line;
}

std::string usage_text(std::string_view program_name)
{
    const std::string name(program_name);
    return "Usage: " + name + " [--drive-a PATH...] [--drive-b PATH...] [--printer TARGET]\n"
           "         [--stock NAME] [--start N] [--keep PATH] [--catalog DB] [--copies N]\n"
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
           "\n"
           "  --start N         the sheet's place for the next label, not LABELS.NXT's\n"
           "  --keep PATH       a CUPS queue's printer stream appended to a file too\n"
           "  --catalog DB      keep every disk of the run in this box catalogue (SQLite),\n"
           "                    for tagbox to list, find, export and reprint\n"
           "  --copies N        print each label N times (1 to 99)\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: ENTER goes on, S setup, N/X/D sort, E exits, SPACE leaves an error screen\n"
           "Settings are kept in DSET in the current folder; more in " + name + "(1).\n";
}

}  // namespace programs
