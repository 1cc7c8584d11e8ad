#include "flow/main_flow.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_listing.hpp"
#include "catalog/directory_reader.hpp"
#include "console/run_error.hpp"
#include "flow/disk_change.hpp"
#include "flow/disk_recording.hpp"
#include "flow/error_handler.hpp"
#include "flow/prompt_rules.hpp"
#include "flow/setup.hpp"
#include "flow/title_banner.hpp"

namespace flow {
namespace {

constexpr auto closing_pause = std::chrono::seconds(2);

void start_up(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    for (int i = 0; i < run.profile.rule_length; ++i) {
        run.rule_line += "-";
    }
    show_title_banner(run);
    con.set_cursor_visible(false);
}

void first_screen(record::RunState& run)
{
    auto& con = run.con;
    for (;;) {
        con.locate(20, 28);
        con.put_line("Press <ENTER> to continue ");
        con.locate(23, 25);
        con.put_line("Press <S> Key for Setup Routine");
        const std::string key = con.poll_key();
        if (key.empty()) {
            continue;
        }
        switch (first_screen_choice(key)) {
        case FirstScreenChoice::go_on: return;
        case FirstScreenChoice::setup:
            con.set_cursor_visible(true);
            run_setup(run);
            return;
        case FirstScreenChoice::refuse: con.beep(); break;
        }
    }
}

void choose_sort_order(record::RunState& run)
{
    auto& con = run.con;
    for (;;) {
        con.clear_screen();
        con.locate(2, 23);
        con.put_line("FOR THIS RUN OF DISK TAGSCRIBER");
        if (run.profile.underline_sort_heading) {
            con.locate(3, 23);
            for (int i = 0; i < 31; ++i) {
                con.put_text("-");
            }
        }
        con.locate(5, 1);
        con.put_line("To sort the directory list by file Name, enter <N>");
        con.put_line();
        con.put_line("                 Or to sort by file eXtension, <X> ");
        con.put_line();
        std::string answer = con.ask_field("                                 Or Don't sort <D>: ", false);
        if (is_sort_answer(answer)) {
            run.sort_order = std::move(answer);
            return;
        }
        con.beep();
    }
}

void capture_screen_colors(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    con.set_screen_width(80);
    con.set_text_mode();
    const int a = con.cell_color(1, 1);
    run.saved_foreground = static_cast<std::int16_t>(a % 16);
    run.saved_background = static_cast<std::int16_t>((a - run.saved_foreground) / 16);
    con.set_colors(run.saved_foreground, run.saved_background, run.saved_background);
}

// The head of the per-disk loop. Returns false when the operator leaves.
bool label_or_exit(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    con.set_cursor_visible(false);
    for (;;) {
        con.locate(15, 2);
        con.put_zone("       Press <E> to Exit or <ENTER> to label a disk: ");
        con.put_line();
        const std::string key = con.poll_key();
        if (key.empty()) {
            continue;
        }
        switch (label_or_exit_choice(key)) {
        case LabelOrExitChoice::label: return true;
        case LabelOrExitChoice::exit: return false;
        case LabelOrExitChoice::refuse: con.beep(); break;
        }
    }
}

void read_and_list_disk(record::RunState& run)
{
    auto& con = run.con;
    const std::string& drive_letter = run.settings.drive_letter;
    run.bytes_free = catalog::query_free_space(run, drive_letter + ":");
    con.locate(15, 12);
    con.put_text("Reading the directory of ");
    con.put_text(drive_letter);
    con.put_line(":");
    const int count = catalog::read_directory(run, drive_letter, "*.*");
    run.entry_count = static_cast<std::int16_t>(count - 1);
    if (const auto limit = run.profile.entry_limit; limit && run.entry_count > *limit) {
        run.entry_count = static_cast<std::int16_t>(*limit);
    }
    con.clear_screen();
    catalog::show_catalog(run);
    run.work_count = run.entry_count;
    if (catalog::sorts_by_name_or_extension(run.sort_order)) {
        catalog::sort_catalog(run);
    }
}

// Returns false when the operator skips the disk.
bool ask_disk_name(record::RunState& run)
{
    auto& con = run.con;
    run.last_disk_name = run.disk_name;
    for (;;) {
        con.locate(22, 35);
        con.put_text(std::string(record::max_disk_name, '*'));
        con.put_line(std::string(8, ' '));
        con.put_line("         <SPACE> reuses last entered name. <XX> skips this label.");
        con.locate(22, 7);
        run.disk_name = effective_disk_name(con.ask_line("ENTER A NAME FOR THIS DISK: "), run.last_disk_name);
        switch (disk_name_decision(run.disk_name)) {
        case DiskNameDecision::accept: return true;
        case DiskNameDecision::skip: con.clear_screen(); return false;
        case DiskNameDecision::refuse: con.beep(); break;
        }
    }
}

// What the label's print job is called: the disk's name and the program.
std::string job_title(const record::RunState& run)
{
    const std::string program = "(" + std::string(run.profile.program_name) + ")";
    return run.disk_name.empty() ? program : run.disk_name + " " + program;
}

// The printer kind's name as the catalogue keeps it.
struct PrinterKind {
    record::PrinterVariant variant;
    std::string_view name;
};

constexpr std::array printer_kinds{
    PrinterKind{record::PrinterVariant::ibm, "ibm"},
    PrinterKind{record::PrinterVariant::epson, "epson"},
};

// Prints the label as many times as the run's copies; returns the bytes of
// one copy and the printer kind.
std::pair<std::vector<std::uint8_t>, std::string_view> print_disk_label(record::RunState& run)
{
    auto& con = run.con;
    con.printer_name_job(job_title(run));
    con.clear_screen();
    con.locate(15, 12);
    con.put_line(run.entry_count > run.profile.printing_limit ? run.profile.printing_many_message
                                                              : std::string_view("PRINTING A LABEL"));
    // read_settings has refused any other printer kind.
    const auto variant = run.settings.printer_kind == "I" || run.settings.printer_kind == "i"
                             ? record::PrinterVariant::ibm
                             : record::PrinterVariant::epson;
    run.profile.print_label(run, variant);
    auto label = con.take_printed_bytes();
    for (int copy = 2; copy <= run.copies; ++copy) {
        run.profile.print_label(run, variant);
    }
    static_cast<void>(con.take_printed_bytes());
    const auto kind = std::find_if(printer_kinds.begin(), printer_kinds.end(),
                                   [&](const PrinterKind& k) { return k.variant == variant; });
    return {std::move(label), kind->name};
}

// The steps of a label run; the one that an error broke off tells what
// becomes of the disk.
enum class LabelRunStep { before_the_disk, reading_the_disk, naming_and_printing };

void label_steps(record::RunState& run, LabelRunStep& step)
{
    read_settings(run);
    run.con.clear_screen();
    step = LabelRunStep::reading_the_disk;
    read_and_list_disk(run);
    step = LabelRunStep::naming_and_printing;
    const bool naming = ask_disk_name(run);
    run.findings.named = true;
    if (naming) {
        auto [label, kind] = print_disk_label(run);
        disk_labelled(run, run.settings.drive_letter);
        record_labelled_disk(run, kind, std::move(label));
    } else {
        disk_skipped(run, run.settings.drive_letter);
        record_skipped_disk(run);
    }
}

// One disk: its record is kept when the run is done with it, and also when
// an error breaks the run off (an error in keeping the record excepted).
void label_run(record::RunState& run, LabelRunStep& step)
{
    begin_disk_findings(run);
    try {
        label_steps(run, step);
    } catch (const console::RunError& error) {
        if (error.where() != box_operation) {
            record_broken_off_disk(run, error);
        }
        throw;
    }
}

void show_exit_screen(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    con.locate(run.profile.exit_thanks_row, centred_message_column());
    con.put_line("THANKS FOR USING THIS PROGRAM.");
    for (const auto& line : run.profile.exit_lines) {
        con.locate(line.row, line.column);
        con.put_line(line.text);
    }
    con.pause(closing_pause);
}

// Runs one step of the run; a run-time error raised in it goes to the
// handler. Returns the number of the error that broke the step off, or 0.
template <typename Step>
int guarded(record::RunState& run, Step step)
{
    int error_number = 0;
    std::string host_detail;
    try {
        step();
        return 0;
    } catch (const console::RunError& error) {
        error_number = error.number();
        host_detail = error.detail();
    } catch (const std::bad_alloc&) {
        error_number = console::error_number::out_of_memory;
    }
    handle_run_error(run, error_number, host_detail);
    return error_number;
}

// The terminal's title says where a disk changer stands
// ("tagscr21: disk07.imd, 7 of 48"); without a changer it is left alone.
void show_changer_place(record::RunState& run)
{
    const std::string place = run.con.changer_place();
    if (!place.empty()) {
        run.con.set_title(std::string(run.profile.program_name) + ": " + place);
    }
}

// One disk: the label-or-exit prompt and the label run. Returns false when
// the operator leaves. A disk that could not be read is passed over once its
// error screen has been seen.
bool next_disk(record::RunState& run)
{
    bool leaving = false;
    LabelRunStep step = LabelRunStep::before_the_disk;
    const int error_number = guarded(run, [&] {
        if (!label_or_exit(run)) {
            leaving = true;
            return;
        }
        label_run(run, step);
    });
    if (error_number != 0 && step == LabelRunStep::reading_the_disk) {
        disk_read_failed(run, run.settings.drive_letter, error_number);
    }
    show_changer_place(run);
    return !leaving;
}

}  // namespace

void run_program(record::RunState& run)
{
    if (run.recorder != nullptr && !run.tree_reader) {
        run.tree_reader = [&run](machine::Drive& drive, record::DiskFindings& findings) {
            read_tree_for_record(run, drive, findings);
        };
    }
    show_changer_place(run);
    // An error while the setup writes DSET arrives before the sort choice
    // and the colour capture; they are made before the run goes on.
    guarded(run, [&] {
        start_up(run);
        first_screen(run);
    });
    choose_sort_order(run);
    capture_screen_colors(run);
    while (next_disk(run)) {
    }
    show_exit_screen(run);
    run.con.end_program();
}

}  // namespace flow
