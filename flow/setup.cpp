/*
 * Asks the operator for the owner name, the drive letter and the printer kind, keeps them in
 * run.settings and stores them in the settings file. run_setup writes the file only after the last
 * answer has been accepted. write_settings and read_settings share one channel number and one
 * field order, so a change to either must be made in both.
 */
#include "flow/setup.hpp"

#include <string>

#include "console/run_error.hpp"
#include "flow/box_chars.hpp"
#include "flow/prompt_rules.hpp"

namespace flow {
namespace {

void draw_setup_screen(console::Console& con)
{
    con.clear_screen();
    box::edge(con, 4, 24, 25, box::top_left, box::top_right);
    con.locate(5, 24);
    con.put_text(box::vertical);
    // Padded to 25 characters, the width given to both edges, to keep the right bar in line with
    // the corners.
    con.put_text("       SETUP ROUTINE     ");
    con.put_line(box::vertical);
    con.put_line();
    con.put_line();
    box::edge(con, 6, 24, 25, box::bottom_left, box::bottom_right);
    con.put_line();
    con.put_line();
    con.put_spaces(16);
    con.put_line("[Be sure TAGSCRn.EXE is on default Drive]");
}

std::string ask_owner_name(record::RunState& run)
{
    auto& con = run.con;
    const std::size_t limit = run.profile.max_owner_name;
    for (;;) {
        con.locate(14, 17);
        // Stars and blanks are put down again on each pass, so they overwrite a refused answer
        // before the prompt returns to column 1 of the same row.
        con.put_text(std::string(limit, '*'));
        con.put_line(std::string(14, ' '));
        con.locate(14, 1);
        std::string name = con.ask_line("ENTER YOUR NAME: ");
        if (is_owner_name(name, limit)) {
            return name;
        }
        con.beep();
    }
}

// Asks one of the one-letter questions until `accepts` takes the answer.
std::string ask_letter(console::Console& con, int row, int marker_column, std::string_view prompt,
                       bool (*accepts)(std::string_view))
{
    for (;;) {
        // The marker column goes with the length of the prompt: 54 characters with column 57, 43
        // with column 46. Change the two together.
        con.locate(row, marker_column);
        con.put_text("*");
        con.put_line(std::string(9, ' '));
        con.locate(row, 1);
        std::string answer = con.ask_field(prompt, true);
        if (accepts(answer)) {
            return answer;
        }
        con.beep();
    }
}

}  // namespace

void run_setup(record::RunState& run)
{
    auto& con = run.con;
    draw_setup_screen(con);
    run.settings.owner_name = ask_owner_name(run);
    run.settings.drive_letter =
        ask_letter(con, 16, 57, "WHICH DRIVE WILL YOU USE FOR THE DISKS TO BE LABELLED ", is_drive_answer);
    run.settings.printer_kind =
        ask_letter(con, 18, 46, "WILL YOU USE AN  <E>PSON, or <I>BM PRINTER ", is_printer_answer);
    write_settings(run);
}

void write_settings(record::RunState& run)
{
    auto& con = run.con;
    const auto& s = run.settings;
    con.open_output(settings_file_name, settings_channel);
    con.write_record(settings_channel, {s.owner_name, s.drive_letter, s.printer_kind});
    con.close_file(settings_channel);
}

void read_settings(record::RunState& run)
{
    auto& con = run.con;
    auto& s = run.settings;
    con.open_input(settings_file_name, settings_channel);
    // Fields go straight into run.settings, so an error on the way leaves those already read in
    // place.
    s.owner_name = con.read_field(settings_channel);
    s.drive_letter = con.read_field(settings_channel);
    s.printer_kind = con.read_field(settings_channel);
    con.close_file(settings_channel);
    // Only a hand-edited file can name another printer kind; without one
    // nothing can be printed, so send the operator back to the setup.
    if (!is_printer_answer(s.printer_kind)) {
        // The channel is closed by now, so a later write_settings can open it again.
        console::raise_run_error(console::error_number::input_past_end, "printer kind in DSET");
    }
}

}  // namespace flow
