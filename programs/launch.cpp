#include "programs/launch.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "box/disk_recorder.hpp"
#include "box/pending_records.hpp"
#include "box/sqlite_loaded.hpp"
#include "box/station_recorder.hpp"
#include "box/store_kinds.hpp"
#include "box/store_opening.hpp"
#include "console/console.hpp"
#include "console/run_error.hpp"
#include "flow/disk_recording.hpp"
#include "flow/main_flow.hpp"
#include "host/drives/changer_drive_bay.hpp"
#include "host/drives/drive_wiring.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "host/printer/printer_target.hpp"
#include "host/printer/printer_target_forms.hpp"
#include "host/printer/sheet_notes.hpp"
#include "host/system/emergency_exit.hpp"
#include "host/system/host_clock.hpp"
#include "host/system/host_file_store.hpp"
#include "host/system/local_time_zone.hpp"
#include "host/terminal/ncurses_terminal.hpp"
#include "machine/clock.hpp"
#include "machine/sheet_stocks.hpp"
#include "programs/box/member_lister.hpp"
#include "programs/closing_lines.hpp"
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
    host::DriveWiring a;
    host::DriveWiring b;
};

std::variant<Drives, std::string> wire_drives(const MachineWiring& wiring)
{
    auto a = host::wire_drive(wiring.drive_a);
    auto b = host::wire_drive(wiring.drive_b);
    for (const auto* wired : {&a, &b}) {
        if (const auto* error = std::get_if<host::WiringError>(wired)) {
            return (wired == &a ? "--drive-a: " : "--drive-b: ") + error->message;
        }
    }
    return Drives{std::get<host::DriveWiring>(a), std::get<host::DriveWiring>(b)};
}

std::optional<host::DiskChanger> changer_for(const host::DriveWiring& wiring)
{
    if (!wiring.box) {
        return std::nullopt;
    }
    return host::DiskChanger(*wiring.box, host::open_host_drive);
}

// The box catalogue of a run given --catalog, opened before the first
// screen so that a file that is no catalogue, or a server that refuses the
// login or the schema, stops the program there. A server that cannot be
// reached does not: the run's records wait in the pending file beside DSET.
struct OpenStore {
    std::unique_ptr<box::BoxStore> store;          // a file's
    std::unique_ptr<box::PendingRecords> pending;  // a server's
    std::unique_ptr<box::DiskRecorder> recorder;
};

// How long a run gives the records that wait from an earlier one before
// its first screen, and how long after losing the server it tries again.
constexpr auto waiting_records_time = std::chrono::seconds(5);
constexpr auto server_retry_time = std::chrono::seconds(30);

std::variant<OpenStore, std::string> open_file_store_of(const box::StoreRequest& request, const std::string& station,
                                                        const std::string& box_name)
{
    auto opened = box::open_store(request);
    if (auto* fault = std::get_if<box::OpeningFault>(&opened)) {
        return fault->message;
    }
    OpenStore catalogue;
    catalogue.store = std::move(std::get<std::unique_ptr<box::BoxStore>>(opened));
    catalogue.recorder = std::make_unique<box::StoreRecorder>(*catalogue.store, station, box_name);
    return catalogue;
}

std::variant<OpenStore, std::string> open_server_store_of(const box::StoreRequest& request, const std::string& station,
                                                          const std::string& box_name)
{
    if (request.sqlite == nullptr) {
        return request.sqlite_problem;  // the pending file is an SQLite file
    }
    OpenStore catalogue;
    catalogue.pending = std::make_unique<box::PendingRecords>(*request.sqlite,
                                                              std::filesystem::current_path() / box::pending_file_name);
    const auto waiting = catalogue.pending->waiting();
    if (const auto* error = std::get_if<box::StoreError>(&waiting)) {
        return error->message;
    }
    auto opened = box::open_store(request);
    std::unique_ptr<box::BoxStore> server;
    if (auto* fault = std::get_if<box::OpeningFault>(&opened)) {
        if (!fault->away) {
            return fault->message;
        }
    } else {
        server = std::move(std::get<std::unique_ptr<box::BoxStore>>(opened));
        static_cast<void>(catalogue.pending->send_to(*server, std::chrono::steady_clock::now() + waiting_records_time));
    }
    catalogue.recorder = std::make_unique<box::StationRecorder>(
        std::move(server), [request] { return box::open_store(request); }, *catalogue.pending, station,
        server_retry_time, box_name);
    return catalogue;
}

std::variant<OpenStore, std::string> open_store(const RunOptions& options)
{
    if (!options.catalog) {
        return OpenStore{};
    }
    const auto& sqlite = box::loaded_sqlite();
    box::StoreRequest request;
    request.where = *options.catalog;
    request.creation = box::SqliteStore::Creation::allowed;
    request.sqlite = sqlite.get();
    request.sqlite_problem = "--catalog: " + sqlite.problem();
    const std::string station = box::station_name(options.station);
    const std::string box_name = options.box.value_or("");
    return box::store_kind(request.where) == box::StoreKind::file ? open_file_store_of(request, station, box_name)
                                                                  : open_server_store_of(request, station, box_name);
}

// After the exit screen: how many of the run's records (and earlier ones)
// wait for the server.
void write_waiting_records(const OpenStore& catalogue, const std::string& where)
{
    if (!catalogue.pending) {
        return;
    }
    const auto waiting = catalogue.pending->waiting();
    const auto* count = std::get_if<std::size_t>(&waiting);
    if (count == nullptr || *count == 0) {
        return;
    }
    std::printf("%s\n", waiting_records_line(*count, catalogue.pending->path().filename().string(), where).c_str());
    const auto to_send = catalogue.pending->to_send();
    const auto* unrefused = std::get_if<std::size_t>(&to_send);
    if (unrefused != nullptr && *unrefused < *count) {
        std::printf("%zu of them the server refused, set aside: 'tagbox %s list' shows why\n", *count - *unrefused,
                    catalogue.pending->path().filename().c_str());
    }
}

// The labels that reached the printer port whole: each job that took bytes
// and ended without a fault.
class TallyingPrinterPort final : public machine::PrinterPort {
public:
    explicit TallyingPrinterPort(std::unique_ptr<machine::PrinterPort> port) : port_(std::move(port)) {}

    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override
    {
        const auto fault = port_->send(bytes);
        took_bytes_ = took_bytes_ || (fault == machine::DeviceFault::none && !bytes.empty());
        return fault;
    }
    machine::DeviceFault end_job() override
    {
        const auto fault = port_->end_job();
        labels_ += fault == machine::DeviceFault::none && took_bytes_ ? 1 : 0;
        took_bytes_ = false;
        return fault;
    }
    void name_job(std::string_view title) override { port_->name_job(title); }
    [[nodiscard]] std::string fault_detail() const override { return port_->fault_detail(); }
    [[nodiscard]] int labels() const { return labels_; }

private:
    std::unique_ptr<machine::PrinterPort> port_;
    bool took_bytes_ = false;
    int labels_ = 0;
};

// The size of the file a plain printer target names, when it is a regular
// file: 0 for one not made yet, nothing for a device or any other target.
std::optional<std::uintmax_t> printer_file_size(const std::string& target, const std::filesystem::path& folder)
{
    if (host::printer_target_form_of(target).kind != host::PrinterTargetKind::path) {
        return std::nullopt;
    }
    const auto path = folder / target;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return 0;
    }
    if (error || status.type() != std::filesystem::file_type::regular) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : std::optional<std::uintmax_t>(size);
}

// After the exit screen of a run that printed into a file: how many labels
// it added and how many bytes the file grew by.
void write_labels_added(const std::string& target, std::optional<std::uintmax_t> size_before, int labels)
{
    const auto size_after = printer_file_size(target, std::filesystem::current_path());
    if (labels == 0 || !size_before || !size_after || *size_after < *size_before) {
        return;
    }
    std::printf("%s\n", labels_added_line(labels, target, *size_after - *size_before).c_str());
}

struct RunEnd {
    std::optional<FinalReport> report;
    std::vector<std::string> changer_lines;  // what became of each box
    int labels = 0;                          // that reached the printer port whole
};

// `notes` gets a line for each label sheet that went out; the last one goes
// out as the printer port goes, at the end of this function.
RunEnd run_on_terminal(host::NcursesTerminal& terminal, const CommandLine& line, const Drives& wired,
                       const record::Profile& profile, host::SheetNotes& notes, const host::SheetHold& hold,
                       box::DiskRecorder* recorder)
{
    const MachineWiring& wiring = line.wiring;
    const auto start_folder = std::filesystem::current_path();
    host::HostClock clock;
    host::HostFileStore files(start_folder);
    const auto printer = std::make_unique<TallyingPrinterPort>(host::make_printer_port(
        wiring.printer, start_folder, printer_options_of(wiring, &notes, hold.descriptors()), wiring.printer_time_out));
    host::HostDriveBay host_drives(wired.a.path, wired.b.path);
    host::ChangerDriveBay drives(host_drives, changer_for(wired.a), changer_for(wired.b));
    console::Console con({terminal, terminal, terminal, clock, files, *printer, drives});
    record::RunState run(con, profile);
    run.copies = line.options.copies;
    run.recorder = recorder;
    run.whole_device = line.options.whole_device;
    if (recorder != nullptr) {
        run.tree_reader = [&run](machine::Drive& drive, record::DiskFindings& findings) {
            flow::read_tree_for_record(run, drive, findings, list_members, read_member);
        };
    }
    RunEnd end;
    try {
        flow::run_program(run);
    } catch (const console::RunError& error) {
        end.report = FinalReport{std::string(console::error_text(error.number())), "error handler: " + error.where()};
    } catch (const std::bad_alloc&) {
        end.report = FinalReport{std::string(console::error_text(7)), "error handler"};
    }
    end.changer_lines = drives.reports();
    end.labels = printer->labels();
    return end;
}

// One line for each label sheet the run sent; one on the error stream for
// a sheet that could not go out at the end.
void write_sheet_notes(const host::SheetNotes& notes)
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

// The run's hold on the label sheets it prints on, or why another run's
// keeps it from them: without --stock, the Letter and the A4 sheets of the
// program's label, the choice for a CUPS queue.
std::variant<host::SheetHold, std::string> hold_sheets(const MachineWiring& wiring, machine::LabelSize label)
{
    const host::PrinterOptions options = printer_options_of(wiring, nullptr);
    const auto default_sheets = machine::default_sheet_names(label);
    return host::SheetHold::take(std::filesystem::current_path(),
                                 host::sheet_keys(wiring.printer, options, default_sheets));
}

}  // namespace

int launch(int argc, char** argv, const record::Profile& profile)
{
    host::settle_local_time_zone();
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
    std::optional<std::string> stock_warning;
    if (const auto problem = check_stock(
            line.wiring, profile.label,
            [](const host::StockQuestion& question) { return host::ask_helper_about_stock(question); },
            &stock_warning)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 2;
    }
    if (stock_warning) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), stock_warning->c_str());
    }
    const auto wired = wire_drives(line.wiring);
    if (const auto* problem = std::get_if<std::string>(&wired)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 2;
    }
    auto hold = hold_sheets(line.wiring, profile.label);
    if (const auto* refused = std::get_if<std::string>(&hold)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), refused->c_str());
        return 1;
    }
    auto catalogue = open_store(line.options);
    if (const auto* problem = std::get_if<std::string>(&catalogue)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem->c_str());
        return 1;
    }
    host::install_emergency_exit();
    const auto printer_file_before = printer_file_size(line.wiring.printer, std::filesystem::current_path());
    RunEnd end;
    host::SheetNotes notes;
    {
        auto opened = host::NcursesTerminal::open();
        if (!opened.terminal) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), opened.problem.c_str());
            return 1;
        }
        end = run_on_terminal(*opened.terminal, line, std::get<Drives>(wired), profile, notes,
                              std::get<host::SheetHold>(hold), std::get<OpenStore>(catalogue).recorder.get());
    }  // the terminal is put back here, before the reports are written
    for (const std::string& changer_line : end.changer_lines) {
        std::printf("%s\n", changer_line.c_str());
    }
    write_labels_added(line.wiring.printer, printer_file_before, end.labels);
    write_sheet_notes(notes);
    write_waiting_records(std::get<OpenStore>(catalogue), line.options.catalog.value_or(""));
    if (end.report) {
        std::fprintf(stderr, "\n%s in %s\n", end.report->text.c_str(), end.report->where.c_str());
        return 1;
    }
    return 0;
}

}  // namespace programs
