#include "programs/launch.hpp"

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "console/run_error.hpp"
#include "flow/main_flow.hpp"
#include "machine/clock.hpp"
#include "machine/drives/changer_drive_bay.hpp"
#include "machine/drives/drive_wiring.hpp"
#include "machine/drives/host_drive_bay.hpp"
#include "machine/emergency_exit.hpp"
#include "machine/host_file_store.hpp"
#include "machine/printer/printer_target.hpp"
#include "machine/printer/sheet_notes.hpp"
#include "machine/terminal/ncurses_terminal.hpp"
#include "programs/command_line.hpp"
#include "programs/stock_check.hpp"

namespace programs {
namespace {

// What the program writes to the console when an error arises while the
// error handler itself runs, after the terminal has been put back.
struct FinalReport {
    std::string text;
    std::string where;
};

// What the two drives are wired to.
struct Drives {
    machine::DriveWiring a;
    machine::DriveWiring b;
};

std::variant<Drives, std::string> wire_drives(const MachineWiring& wiring)
{
    auto a = machine::wire_drive(wiring.drive_a, "drive A:");
    auto b = machine::wire_drive(wiring.drive_b, "drive B:");
    for (const auto* wired : {&a, &b}) {
        if (const auto* error = std::get_if<machine::WiringError>(wired)) {
            return (wired == &a ? "--drive-a: " : "--drive-b: ") + error->message;
        }
    }
    return Drives{std::get<machine::DriveWiring>(a), std::get<machine::DriveWiring>(b)};
}

std::optional<machine::DiskChanger> changer_for(const machine::DriveWiring& wiring)
{
    if (!wiring.box) {
        return std::nullopt;
    }
    return machine::DiskChanger(*wiring.box, machine::open_host_drive);
}

struct RunEnd {
    std::optional<FinalReport> report;
    std::vector<std::string> changer_lines;  // what became of each box
};

// `notes` gets a line for each label sheet that went out; the last one goes
// out as the printer port goes, at the end of this function.
RunEnd run_on_terminal(machine::NcursesTerminal& terminal, const MachineWiring& wiring, const Drives& wired,
                       const record::Profile& profile, machine::SheetNotes& notes)
{
    const auto start_folder = std::filesystem::current_path();
    machine::HostClock clock;
    machine::HostFileStore files(start_folder);
    const auto printer =
        machine::make_printer_port(wiring.printer, start_folder, printer_options_of(wiring, &notes));
    machine::HostDriveBay host_drives(wired.a.path, wired.b.path);
    machine::ChangerDriveBay drives(host_drives, changer_for(wired.a), changer_for(wired.b));
    console::Console con({terminal, terminal, terminal, clock, files, *printer, drives});
    record::RunState run(con, profile);
    RunEnd end;
    try {
        flow::run_program(run);
    } catch (const console::RunError& error) {
        end.report = FinalReport{std::string(console::error_text(error.number())), "error handler: " + error.where()};
    } catch (const std::bad_alloc&) {
        end.report = FinalReport{std::string(console::error_text(7)), "error handler"};
    }
    end.changer_lines = drives.reports();
    return end;
}

// One line for each label sheet the run sent; one on the error stream for
// a sheet that could not go out at the end.
void write_sheet_notes(const machine::SheetNotes& notes)
{
    for (const auto& note : notes.sent) {
        std::printf("%s\n", note.c_str());
    }
    for (const auto& note : notes.about_labels) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    for (const auto& note : notes.not_sent) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
}

}  // namespace

int launch(int argc, char** argv, const record::Profile& profile, machine::LabelSize label)
{
    const std::string name(profile.program_name);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parse_command_line(args);
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error->message.c_str());
        return 2;
    }
    auto line = std::get<CommandLine>(parsed);
    if (line.action == Action::help) {
        std::fputs(usage_text(name).c_str(), stdout);
        return 0;
    }
    if (line.action == Action::version) {
        // One version: the banner's "2.01" or "2.SL" is the DOS program's.
        std::printf("%s (Disk Tagscriber) %s\n", name.c_str(), TAGSCR_VERSION);
        return 0;
    }
    if (const auto problem = check_stock(line.wiring, label, [](const machine::StockQuestion& question) {
            return machine::ask_helper_about_stock(question);
        })) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 2;
    }
    const auto wired = wire_drives(line.wiring);
    if (const auto* problem = std::get_if<std::string>(&wired)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 2;
    }
    machine::install_emergency_exit();
    RunEnd end;
    machine::SheetNotes notes;
    {
        auto opened = machine::NcursesTerminal::open();
        if (!opened.terminal) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.problem.c_str());
            return 1;
        }
        end = run_on_terminal(*opened.terminal, line.wiring, std::get<Drives>(wired), profile, notes);
    }  // the terminal is put back here, before the reports are written
    for (const std::string& changer_line : end.changer_lines) {
        std::printf("%s\n", changer_line.c_str());
    }
    write_sheet_notes(notes);
    if (end.report) {
        std::fprintf(stderr, "\n%s in %s\n", end.report->text.c_str(), end.report->where.c_str());
        return 1;
    }
    return 0;
}

}  // namespace programs
