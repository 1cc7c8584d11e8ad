// The printer channel to LPT1: bytes pass unchanged and in order, with the
// channel's own line ends. `column` counts the bytes of code 32 and above
// since the last CR, control letters of escape sequences included.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/printer_port.hpp"

namespace console {

inline constexpr int printer_width = 80;

class PrinterChannel {
public:
    explicit PrinterChannel(machine::PrinterPort& port) : port_(port) {}

    // One item: a line end first when it does not fit the rest of the line.
    void send_item(std::string_view item);
    void send_line_end();
    // What the label about to be sent is called (see PrinterPort::name_job).
    void name_job(std::string_view title) { port_.name_job(title); }
    // A label is complete.
    void end_job();
    // The program ends: a job broken off by an error is handed on too.
    void close();

    [[nodiscard]] int column() const { return column_; }
    // The bytes handed to the port since the last call, in order: the
    // label just printed, for the box catalogue.
    [[nodiscard]] std::vector<std::uint8_t> take_sent();

private:
    void put_byte(std::uint8_t byte, std::vector<std::uint8_t>& out);
    void deliver(const std::vector<std::uint8_t>& bytes);

    machine::PrinterPort& port_;
    int column_ = 0;
    bool job_open_ = false;
    std::vector<std::uint8_t> sent_;
};

}  // namespace console
