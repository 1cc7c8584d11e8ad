// The command line wires the stand-in machine: which image, device or folder
// stands in each floppy drive and where the printer port delivers. It never
// changes what the program does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace programs {

inline constexpr std::string_view default_printer_target = "LPT1.PRN";

struct MachineWiring {
    // The words given for each drive: one path, or several images of a box
    // (machine/drives/drive_wiring.hpp says how they are read).
    std::vector<std::string> drive_a;
    std::vector<std::string> drive_b;
    std::string printer = std::string(default_printer_target);
};

enum class Action { run, help, version };

struct CommandLine {
    Action action = Action::run;
    MachineWiring wiring;
};

struct CommandLineError {
    std::string message;  // one line of printable text, without the program's name
};

[[nodiscard]] std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args);
[[nodiscard]] std::string usage_text(std::string_view program_name);

}  // namespace programs
