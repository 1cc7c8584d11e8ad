#include "programs/launch.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/run_error.hpp"
#include "flow/main_flow.hpp"
#include "machine/clock.hpp"
#include "machine/drives/host_drive_bay.hpp"
#include "machine/emergency_exit.hpp"
#include "machine/host_file_store.hpp"
#include "machine/printer/printer_target.hpp"
#include "machine/terminal/ncurses_terminal.hpp"
#include "programs/command_line.hpp"

namespace programs {
namespace {

// What the program writes to the console when an error arises while the
// error handler itself runs, after the terminal has been put back.
struct FinalReport {
    std::string text;
    std::string where;
};

std::optional<FinalReport> run_on_terminal(machine::NcursesTerminal& terminal, const MachineWiring& wiring,
                                           const record::Profile& profile)
{
    const auto start_folder = std::filesystem::current_path();
    machine::HostClock clock;
    machine::HostFileStore files(start_folder);
    const auto printer = machine::make_printer_port(wiring.printer, start_folder);
    machine::HostDriveBay drives(wiring.drive_a, wiring.drive_b);
    console::Console con({terminal, terminal, terminal, clock, files, *printer, drives});
    record::RunState run(con, profile);
    try {
        flow::run_program(run);
    } catch (const console::RunError& error) {
        return FinalReport{std::string(console::error_text(error.number())), "error handler: " + error.where()};
    } catch (const std::bad_alloc&) {
        return FinalReport{std::string(console::error_text(7)), "error handler"};
    }
    return std::nullopt;
}

}  // namespace

int launch(int argc, char** argv, const record::Profile& profile)
{
    const std::string name(profile.program_name);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parse_command_line(args);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error->message.c_str());
        return 2;
    }
    const auto& line = std::get<CommandLine>(parsed);
    if (line.action == Action::help) {
        std::fputs(usage_text(name).c_str(), stdout);
        return 0;
    }
    if (line.action == Action::version) {
        std::printf("%s (Disk Tagscriber %s) %s\n", name.c_str(), std::string(profile.version_text).c_str(),
                    TAGSCR_VERSION);
        return 0;
    }
    machine::install_emergency_exit();
    std::optional<FinalReport> report;
    {
        auto opened = machine::NcursesTerminal::open();
        if (!opened.terminal) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.problem.c_str());
            return 1;
        }
        report = run_on_terminal(*opened.terminal, line.wiring, profile);
    }  // the terminal is put back here, before the report is written
    if (report) {
        std::fprintf(stderr, "\n%s in %s\n", report->text.c_str(), report->where.c_str());
        return 1;
    }
    return 0;
}

}  // namespace programs
