/*
 * Runs a shell command in a detached tmux session and lets a test type into it, read its screen
 * and learn its exit status. Every tmux call goes through one helper that names the session's own
 * socket, and its output comes back through a pipe. The two waiting methods poll, one the screen
 * and the other a status file that the pane's shell writes when the command ends.
 */
#include "tests/kit/tmux_session.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/kit/shell_quote.hpp"

namespace test_kit {
namespace {

// Numbers the sessions of this process; with the process id it keeps socket names apart, also
// between test processes running at once.
std::atomic<int> sessions{0};

}  // namespace

bool shell_succeeds(const std::string& command)
{
    // The braces make the redirection cover a whole list such as "a; b", not just its last
    // command.
    return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

std::string shell_output(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}

bool tmux_available()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

std::filesystem::path built_program(const std::string& name)
{
    return std::filesystem::path(TAGSCR_BINARY_DIR) / "programs" / name;
}

TmuxSession::TmuxSession(const std::string& command, const std::filesystem::path& folder)
    : socket_("tagscr-test-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++)),
      status_file_(folder / ".exit-status")
{
    // `echo $?` must come directly after the command to catch its status. The sleep keeps the pane
    // open, so the last screen can still be read.
    const std::string wrapped = command + "; echo $? > " + shell_quoted(status_file_.string()) + "; sleep 30";
    tmux("new-session -d -x 80 -y 25 -c " + shell_quoted(folder.string()) + " " +
         shell_quoted("TERM=xterm-256color " + wrapped));
}

TmuxSession::~TmuxSession()
{
    tmux("kill-server");
}

std::string TmuxSession::tmux(const std::string& arguments)
{
    // An empty configuration keeps the user's tmux settings out; a failed call yields just an
    // empty text.
    return shell_output("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
}

void TmuxSession::keys(const std::string& key_names)
{
    tmux("send-keys -t 0 " + key_names);
}

void TmuxSession::text(const std::string& literal)
{
    tmux("send-keys -t 0 -l " + shell_quoted(literal));
}

std::vector<std::string> TmuxSession::rows()
{
    std::istringstream pane(tmux("capture-pane -p -t 0"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(pane, line);) {
        // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    lines.resize(25);
    return lines;
}

std::string TmuxSession::row_with_colours(int row)
{
    // tmux counts visible rows from 0: row 1 becomes "-S 0 -E 0".
    const std::string r = std::to_string(row - 1);
    return tmux("capture-pane -p -e -t 0 -S " + r + " -E " + r);
}

void TmuxSession::resize(int columns, int rows)
{
    tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::pane_value(const std::string& format)
{
    std::string value = tmux("display-message -p -t 0 " + shell_quoted(format));
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

int TmuxSession::program_pid()
{
    const std::string shell = pane_value("#{pane_pid}");
    const std::string child = shell_output("pgrep -P " + shell + " -n");
    if (child.empty()) {
        return -1;
    }
    // Once the program has ended the shell's child is the closing sleep,
    // which is not the program.
    const std::string name = shell_output("cat /proc/" + std::to_string(std::stoi(child)) + "/comm 2>/dev/null");
    // stoi stops at the newline that pgrep prints after the number.
    return name.rfind("tagscr", 0) == 0 ? std::stoi(child) : -1;
}

bool TmuxSession::wait_for(const std::string& text, std::chrono::milliseconds time_out)
{
    const auto until = std::chrono::steady_clock::now() + time_out;
    // The screen is read at least once, even with a time-out of 0.
    do {
        for (const auto& row : rows()) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

int TmuxSession::wait_for_exit(std::chrono::milliseconds time_out)
{
    const auto until = std::chrono::steady_clock::now() + time_out;
    do {
        std::ifstream status(status_file_);
        int code = -1;
        // The shell creates the file before echo fills it; an empty file fails here and is tried
        // again.
        if (status >> code) {
            return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return -1;
}

}  // namespace test_kit
