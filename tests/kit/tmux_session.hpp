// A built program running in a real 80x25 terminal: a tmux session on a
// private server, driven with send-keys and read with capture-pane.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace test_kit {

[[nodiscard]] bool tmux_available();
[[nodiscard]] std::filesystem::path built_program(const std::string& name);

class TmuxSession {
public:
    // Starts `command` (run by the shell) in `folder`.
    TmuxSession(const std::string& command, const std::filesystem::path& folder);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux key names or literal text (-l).
    void keys(const std::string& key_names);
    void text(const std::string& literal);

    // The 25 screen rows, as UTF-8 text without trailing blanks.
    [[nodiscard]] std::vector<std::string> rows();
    // The pane with colour escapes (capture-pane -e) of one row.
    [[nodiscard]] std::string row_with_colours(int row);
    // Waits until some row contains `text`; false after the time-out.
    bool wait_for(const std::string& text, std::chrono::milliseconds time_out = std::chrono::seconds(15));
    // Gives the terminal another size, as a user dragging its window does.
    void resize(int columns, int rows);
    // A value of the pane, such as "#{alternate_on}" or "#{cursor_flag}".
    [[nodiscard]] std::string pane_value(const std::string& format);
    // The process id of the program (the child of the pane's shell).
    [[nodiscard]] int program_pid();
    // Waits until the program has ended; returns its exit status, or -1.
    int wait_for_exit(std::chrono::milliseconds time_out = std::chrono::seconds(20));

private:
    std::string tmux(const std::string& arguments);
    std::string socket_;
    std::filesystem::path status_file_;
};

// Runs a shell command and returns what it printed.
std::string shell_output(const std::string& command);
// Whether `command` succeeds; its output goes nowhere.
bool shell_succeeds(const std::string& command);

}  // namespace test_kit
