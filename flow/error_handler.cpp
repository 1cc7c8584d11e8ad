#include "flow/error_handler.hpp"

#include <array>

#include "console/error_numbers.hpp"
#include "flow/title_banner.hpp"

namespace flow {
namespace {

using namespace console::error_number;

struct Hint {
    int error_number;
    std::string_view text;
};

constexpr std::array hints{
    Hint{file_not_found, "File not found. [dset or dir]"},
    Hint{device_io_error, "Is the disk formatted?"},
    Hint{disk_full, "Disk is full"},
    Hint{input_past_end, "Be sure to use the Setup Option."},
    Hint{device_unavailable, "Is your printer ready?"},
    Hint{permission_denied, "TS disk is write-protected"},
    Hint{disk_not_ready, "Disk drive is not ready"},
    Hint{disk_media_error, "Disk media error"},
    Hint{device_timeout, "Is your printer ready?"},
    Hint{device_fault, "Is your printer ready?"},
    Hint{out_of_paper, "Is your printer ready?"},
    Hint{out_of_memory, "Out of memory"},
    Hint{out_of_string_space, "Out of memory"},
};

constexpr int detail_row = 16;
constexpr int detail_column = 30;
constexpr std::size_t detail_width = 80 - detail_column + 1;

// A detail of the form "PATH: REASON" too long for the row keeps its reason
// whole and gives up the middle of the path, which "..." stands for; of the
// rest, a third is kept from the path's start and two from its end, where
// the file's own name is. A reason that leaves fewer than four characters
// of the path is cut at the right like any other detail.
constexpr std::string_view path_ellipsis = "...";
constexpr std::size_t least_path_kept = 4;

std::string fitted_to_row(std::string_view detail)
{
    if (detail.size() <= detail_width) {
        return std::string(detail);
    }
    const std::size_t path_end = detail.find(": ");
    const bool names_a_path = path_end != std::string_view::npos && path_end > 0;
    const std::size_t reason_size = names_a_path ? detail.size() - path_end : detail.size();
    if (reason_size + path_ellipsis.size() + least_path_kept > detail_width) {
        return std::string(detail.substr(0, detail_width));
    }
    const std::size_t path_kept = detail_width - reason_size - path_ellipsis.size();
    const std::size_t head = path_kept / 3;
    const std::size_t tail = path_kept - head;
    const std::string_view path = detail.substr(0, path_end);
    return std::string(path.substr(0, head)) + std::string(path_ellipsis) +
           std::string(path.substr(path.size() - tail)) + std::string(detail.substr(path_end));
}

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
    std::string line = fitted_to_row(host_detail);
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
    con.release_file_channels();
    con.clear_screen();
    con.locate(6, 33);
    con.set_colors(0, 7);
    con.put_line("ERROR CONDITION");
    con.set_colors(7, 0);
    con.locate(14, 30);
    con.set_colors(1, 0);
    con.put_line(error_hint(error_number));
    con.set_colors(7, 0);
    show_host_detail(con, host_detail);
    wait_for_space_bar(run);
    con.clear_screen();
}

}  // namespace flow
