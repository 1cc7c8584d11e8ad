#include "programs/command_line.hpp"

#include <array>

namespace programs {
namespace {

struct ValueOption {
    std::string_view name;
    void (*store)(MachineWiring&, std::string value);
    // Where words after the value go (more images for a drive), or nullptr.
    std::vector<std::string>* (*more)(MachineWiring&);
};

constexpr std::array value_options{
    ValueOption{"--drive-a", [](MachineWiring& w, std::string v) { w.drive_a = {std::move(v)}; },
                [](MachineWiring& w) { return &w.drive_a; }},
    ValueOption{"--drive-b", [](MachineWiring& w, std::string v) { w.drive_b = {std::move(v)}; },
                [](MachineWiring& w) { return &w.drive_b; }},
    ValueOption{"--printer", [](MachineWiring& w, std::string v) { w.printer = std::move(v); }, nullptr},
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
        if (equals != std::string_view::npos) {
            option->store(line.wiring, std::string(arg.substr(equals + 1)));
        } else if (i + 1 < args.size()) {
            option->store(line.wiring, std::string(args[++i]));
        } else {
            return CommandLineError{"option '" + shown(name) + "' needs a value"};
        }
        images = option->more != nullptr ? option->more(line.wiring) : nullptr;
    }
    return line;
}

std::string usage_text(std::string_view program_name)
{
    const std::string name(program_name);
    return "Usage: " + name + " [--drive-a PATH...] [--drive-b PATH...] [--printer TARGET]\n"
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
           "      NAME.pdf|.png|.svg  the labels drawn as a picture, the stream kept beside\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "\n"
           "Keys: ENTER goes on, S setup, N/X/D sort, E exits, SPACE leaves an error screen\n"
           "Settings are kept in DSET in the current folder; more in " + name + "(1).\n";
}

}  // namespace programs
