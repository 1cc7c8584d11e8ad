#include "programs/command_line.hpp"

#include <array>

namespace programs {
namespace {

struct ValueOption {
    std::string_view name;
    void (*store)(MachineWiring&, std::string value);
};

constexpr std::array value_options{
    ValueOption{"--drive-a", [](MachineWiring& w, std::string v) { w.drive_a = std::move(v); }},
    ValueOption{"--drive-b", [](MachineWiring& w, std::string v) { w.drive_b = std::move(v); }},
    ValueOption{"--printer", [](MachineWiring& w, std::string v) { w.printer = std::move(v); }},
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

}  // namespace

std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args)
{
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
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
            return CommandLineError{"unknown option '" + std::string(arg) + "' (try --help)"};
        }
        if (equals != std::string_view::npos) {
            option->store(line.wiring, std::string(arg.substr(equals + 1)));
        } else if (i + 1 < args.size()) {
            option->store(line.wiring, std::string(args[++i]));
        } else {
            return CommandLineError{"option '" + std::string(name) + "' needs a value"};
        }
    }
    return line;
}

std::string usage_text(std::string_view program_name)
{
    const std::string name(program_name);
    return "Usage: " + name + " [--drive-a PATH] [--drive-b PATH] [--printer TARGET]\n"
           "Prints labels for floppy disks from the root directory of drive A or B.\n"
           "\n"
           "  --drive-a PATH    what stands in drive A: a floppy image, a block device\n"
           "                    such as /dev/fd0, or a folder\n"
           "  --drive-b PATH    the same for drive B\n"
           "  --printer TARGET  where the printer port LPT1 delivers: a file (appended\n"
           "                    to; default LPT1.PRN in the current folder), a printer\n"
           "                    device such as /dev/usb/lp0, or '|COMMAND', a print queue\n"
           "                    command that gets each label on its standard input\n"
           "  --help            show this text\n"
           "  --version         show the version\n"
           "\n"
           "The settings (owner, label drive, printer kind) are kept in the file DSET\n"
           "in the current folder; the Setup Routine on the first screen writes it.\n";
}

}  // namespace programs
