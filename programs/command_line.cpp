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
            return CommandLineError{"unknown option '" + shown(arg) + "' (try --help)"};
        }
        if (equals != std::string_view::npos) {
            option->store(line.wiring, std::string(arg.substr(equals + 1)));
        } else if (i + 1 < args.size()) {
            option->store(line.wiring, std::string(args[++i]));
        } else {
            return CommandLineError{"option '" + shown(name) + "' needs a value"};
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
           "  --drive-a PATH    drive A: a floppy image, a block device or a folder\n"
           "  --drive-b PATH    drive B: a floppy image, a block device or a folder\n"
           "  --printer TARGET  where the printer port LPT1 delivers (default LPT1.PRN):\n"
           "      FILE                a file, appended to\n"
           "      DEVICE              a printer device such as /dev/usb/lp0, written raw\n"
           "      '|COMMAND'          a shell command given each label on standard input\n"
           "      NAME.pdf|.png|.svg  the labels drawn as a picture, the stream kept beside\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: ENTER goes on, S setup, N/X/D sort, E exits, SPACE leaves an error screen\n"
           "Settings are kept in DSET in the current folder; more in " + name + "(1).\n";
}

}  // namespace programs
