// The services that every part of the program calls: the colour text screen
// and its placement rules, the keyboard and typed input, the speaker, the
// printer channel, numbered file channels, the date and the timed pause.
// A failing service raises a console::RunError.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/file_channels.hpp"
#include "console/machine_parts.hpp"
#include "console/number_form.hpp"
#include "console/printer_channel.hpp"
#include "machine/text_screen.hpp"

namespace console {

inline constexpr int text_rows = 24;  // the rows that scroll
inline constexpr int zone_width = 14;
inline constexpr std::size_t typed_line_limit = 255;

class Console {
public:
    explicit Console(MachineParts parts);

    // Screen.
    void set_screen_width(int columns);
    void set_text_mode();
    void clear_screen();
    void locate(int row, int column);
    void set_cursor_visible(bool on);
    void set_colors(int foreground, int background);
    void set_colors(int foreground, int background, int border);
    [[nodiscard]] int cell_color(int row, int column) const;
    void put_text(std::string_view text);
    void put_line(std::string_view text = {});
    void put_zone(std::string_view text);
    template <typename Number>
    void put_number(Number x)
    {
        put_text(number_text(x) + " ");
    }
    void put_spaces(int n);
    // Brings the terminal in line with the screen now, before a step that
    // takes its time; writes nothing when it already shows it.
    void show_screen() { show(); }

    // Keyboard and speaker.
    std::string poll_key();
    void beep();
    std::string ask_field(std::string_view prompt, bool mark);
    std::string ask_line(std::string_view prompt);

    // Printer.
    void printer_text(std::string_view text);
    void printer_line(std::string_view text = {});
    template <typename Number>
    void printer_number(Number x)
    {
        printer_text(number_text(x) + " ");
    }
    // Names the label about to be printed, for a printer port that names its
    // jobs; the bytes printed stay the same.
    void printer_name_job(std::string_view title) { printer_.name_job(title); }
    void printer_end_job();
    // What the printer channel sent since the last call.
    [[nodiscard]] std::vector<std::uint8_t> take_printed_bytes() { return printer_.take_sent(); }

    // Files.
    void open_input(std::string_view name, int channel);
    void open_output(std::string_view name, int channel);
    std::string read_field(int channel);
    void write_record(int channel, std::initializer_list<std::string_view> texts);
    void close_file(int channel);
    void release_file_channels();

    // Drives, for the disk services of the directory reader. A floppy takes
    // its time, so what the screen says is shown first.
    [[nodiscard]] machine::DriveBay& drives()
    {
        show();
        return parts_.drives;
    }

    // Where the disk changers stand ("disk07.imd, 7 of 48"), empty without one.
    [[nodiscard]] std::string changer_place() const { return parts_.drives.changer_place(); }
    // The terminal window's title, where the terminal has one; the same
    // title again is not sent.
    void set_title(std::string_view title);

    // Date, pause, end.
    [[nodiscard]] std::string today_text() const;
    void pause(std::chrono::milliseconds length);
    void end_program();

    [[nodiscard]] const machine::TextScreen& screen() const { return screen_; }
    [[nodiscard]] int printer_column() const { return printer_.column(); }

private:
    [[nodiscard]] machine::Cell blank() const;
    void write_char(char c);
    // Returns true when the screen scrolled.
    bool line_end();
    void write_raw(std::string_view text);
    std::string read_typed_line();
    void erase_typed(std::vector<machine::Cursor>& typed_at, std::string& line);
    void show();

    MachineParts parts_;
    machine::TextScreen screen_;
    int foreground_ = 7;
    int background_ = 0;
    PrinterChannel printer_;
    FileChannels files_;
    bool scrolled_ = false;
    // The screen when the last poll found no key; empty after a key.
    std::optional<machine::TextScreen> idle_screen_;
    std::string title_;
};

}  // namespace console
