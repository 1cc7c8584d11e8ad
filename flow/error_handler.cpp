#include "flow/error_handler.hpp"

#include <array>

#include "flow/title_banner.hpp"

namespace flow {
namespace {

struct Hint {
    int error_number;
    std::string_view text;
};

constexpr std::array hints{
    Hint{53, "File not found. [dset or dir]"},
    Hint{57, "Is the disk formatted?"},
    Hint{61, "Disk is full"},
    Hint{62, "Be sure to use the Setup Option."},
    Hint{68, "Is your printer ready?"},
    Hint{70, "TS disk is write-protected"},
    Hint{71, "Disk drive is not ready"},
    Hint{72, "Disk media error"},
    Hint{24, "Is your printer ready?"},
    Hint{25, "Is your printer ready?"},
    Hint{27, "Is your printer ready?"},
    Hint{7, "Out of memory"},
    Hint{14, "Out of memory"},
};

constexpr int detail_row = 16;
constexpr int detail_column = 30;
constexpr std::size_t detail_width = 80 - detail_column + 1;

void show_host_detail(console::Console& con, std::string_view host_detail)
{
    if (host_detail.empty()) {
        return;
    }
    con.locate(detail_row, detail_column);
    con.put_text(detail_line(host_detail));
}

}  // namespace

std::string detail_line(std::string_view host_detail)
{
    std::string line(host_detail.substr(0, detail_width));
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '?';
        }
    }
    return line;
}

std::string_view error_hint(int error_number)
{
    for (const auto& hint : hints) {
        if (hint.error_number == error_number) {
            return hint.text;
        }
    }
    return {};
}

void handle_run_error(record::RunState& run, int error_number, std::string_view host_detail)
{
    auto& con = run.con;
    run.error_number = error_number;
    con.release_file_channels();
    con.clear_screen();
    con.locate(6, 33);
    con.set_colors(0, 7);
    con.put_line("ERROR CONDITION");
    con.set_colors(7, 0);
    if (const auto hint = error_hint(error_number); !hint.empty()) {
        run.message_text = hint;
    }
    con.locate(14, 30);
    con.set_colors(1, 0);
    con.put_line(run.message_text);
    con.set_colors(7, 0);
    show_host_detail(con, host_detail);
    run.message_text.clear();
    wait_for_space_bar(run);
    con.clear_screen();
    run.error_number = 0;
}

}  // namespace flow
