/*
 * Passes the program's printer, file, clock and title requests on to the channel objects and
 * devices. Steps that may keep the operator waiting call show() first, so the terminal is up to
 * date during the wait. Errors raised by the channels pass through to the caller unchanged.
 */
#include "console/console.hpp"

#include <cstdio>

namespace console {

Console::Console(MachineParts parts) : parts_(parts), printer_(parts.printer), files_(parts.files)
{
    screen_.fill_rows(1, machine::screen_rows, blank());
}

// A printer can keep the program waiting: the operator sees the printing
// message meanwhile, not the prompt answered last.
void Console::printer_text(std::string_view text)
{
    show();
    printer_.send_item(text);
}

void Console::printer_line(std::string_view text)
{
    show();
    printer_.send_item(text);
    printer_.send_line_end();
}

void Console::printer_end_job()
{
    printer_.end_job();
}

void Console::open_input(std::string_view name, int channel)
{
    files_.open_input(name, channel);
}

void Console::open_output(std::string_view name, int channel)
{
    files_.open_output(name, channel);
}

std::string Console::read_field(int channel)
{
    return files_.read_field(channel);
}

void Console::write_record(int channel, std::initializer_list<std::string_view> texts)
{
    files_.write_record(channel, texts);
}

void Console::close_file(int channel)
{
    files_.close_file(channel);
}

void Console::release_file_channels()
{
    files_.release_all();
}

std::string Console::today_text() const
{
    const auto date = parts_.clock.today();
    char text[16];
    // The remainders bound each number's width, so the text fits the buffer; 5 March 2024 gives
    // 03-05-2024.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100, date.year % 10000);
    return text;
}

void Console::pause(std::chrono::milliseconds length)
{
    show();
    parts_.clock.pause(length);
}

void Console::set_title(std::string_view title)
{
    // title_ holds the last title sent and starts empty, so an empty first title is not sent
    // either.
    if (title == title_) {
        return;
    }
    title_ = title;
    parts_.display.set_title(title_);
}

void Console::end_program()
{
    // The last screen is shown before the files write out their buffered records.
    show();
    files_.close_all();
    printer_.close();
}

}  // namespace console
