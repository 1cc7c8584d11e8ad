/*
 * Draws the framed title at fixed rows and columns and holds the program until the space bar is
 * pressed. The version and credit texts come from run.profile, and the message of the wait stands
 * on row 23, below the frame.
 */
#include "flow/title_banner.hpp"

#include <cmath>

#include "flow/box_chars.hpp"

namespace flow {
namespace {

constexpr int banner_inner_width = 40;
constexpr int screen_width = 80;  // the text mode never changes

// One row inside the frame, the text starting `before` blanks in.
void frame_row(console::Console& con, int row, int before, std::string_view text)
{
    con.locate(row, 19);
    con.put_text(box::vertical);
    con.put_spaces(before);
    if (!text.empty()) {
        con.put_text(text);
        // Fills the row up to the right bar: "DISK TAGSCRIBER" takes 12 blanks, 15 characters and
        // 13 blanks, 40 in all. The text must therefore fit in 40 less `before`.
        con.put_spaces(banner_inner_width - before - static_cast<int>(text.size()));
    }
    con.put_line(box::vertical);
}

}  // namespace

void show_title_banner(record::RunState& run)
{
    auto& con = run.con;
    con.clear_screen();
    box::edge(con, 5, 19, banner_inner_width, box::top_left, box::top_right);
    frame_row(con, 6, banner_inner_width, {});
    frame_row(con, 7, 12, "DISK TAGSCRIBER");
    frame_row(con, 8, 18, run.profile.version_text);
    frame_row(con, 9, banner_inner_width, {});
    frame_row(con, 10, 10, run.profile.first_credit_line);
    frame_row(con, 11, banner_inner_width, {});
    frame_row(con, 12, 13, run.profile.second_credit_line);
    frame_row(con, 13, banner_inner_width, {});
    frame_row(con, 14, banner_inner_width, {});
    box::edge(con, 15, 19, banner_inner_width, box::bottom_left, box::bottom_right);
}

int centred_message_column()
{
    // 40 - 13 gives column 27, so a 27-character message covers columns 27 to 53.
    return static_cast<int>(std::lround(screen_width / 2.0 + (-13)));
}

void wait_for_space_bar(record::RunState& run)
{
    auto& con = run.con;
    con.locate(23, centred_message_column());
    con.set_colors(16, 7);
    con.put_text("Press Space Bar to Continue");
    con.set_colors(7, 0);
    // Other keys are taken and dropped.
    while (con.poll_key() != " ") {
    }
    con.put_line();
}

}  // namespace flow
