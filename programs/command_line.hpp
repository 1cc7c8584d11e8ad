// The command line wires the stand-in machine: which image, device or folder
// stands in each floppy drive, where the printer port delivers and, for
// label sheets, which sheets and from which place; and what the run does
// besides: the box catalogue it records each disk in and the copies of each
// label. It never changes what the screens show.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/printer/printer_options.hpp"

namespace programs {

inline constexpr std::string_view default_printer_target = "LPT1.PRN";

struct MachineWiring {
    // The words given for each drive: one path, or several images of a box
    // (host/drives/drive_wiring.hpp says how they are read).
    std::vector<std::string> drive_a;
    std::vector<std::string> drive_b;
    std::string printer = std::string(default_printer_target);
    std::optional<std::string> stock;       // --stock: a name of machine/sheet_stocks.hpp, or a template's
    std::optional<int> start;               // --start
    std::optional<std::string> keep;        // --keep
    std::optional<std::string> stock_file;  // --stock-file
    bool stock_force = false;               // --stock-force
    bool keep_offset = false;               // --keep-offset: the offset kept for the destination
    std::optional<std::string> offset;      // --offset
    std::optional<int> template_places;     // a template stock's places, once the drawing helper has read it
    // --timeout: how long a printer, a print command or a queue may
    // take nothing before the error screen says it is not ready.
    std::chrono::seconds printer_time_out{10};
};

// What the run does besides, which the screens never show.
struct RunOptions {
    std::optional<std::string> catalog;  // --catalog: the box catalogue's file or server
    std::optional<std::string> station;  // --station: the name the records carry
    std::optional<std::string> box;      // --box: the box the disks go in, each at the next free slot
    int copies = 1;                      // --copies: each label this many times
    bool whole_device = false;           // --whole-device: a device's whole tree in its record
};

enum class Action { run, help, version };

struct CommandLine {
    Action action = Action::run;
    MachineWiring wiring;
    RunOptions options;
};

struct CommandLineError {
    std::string message;  // one line of printable text, without the program's name
};

[[nodiscard]] std::variant<CommandLine, CommandLineError> parse_command_line(std::span<const std::string_view> args);
[[nodiscard]] std::string usage_text(std::string_view program_name);
// The printer port's options from the command line.
[[nodiscard]] host::PrinterOptions printer_options_of(const MachineWiring& wiring, host::SheetNotes* notes,
                                                      std::vector<int> sheet_holds = {});

}  // namespace programs
