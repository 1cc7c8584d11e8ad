/*
 * Items and line ends are expanded byte by byte into a local buffer while the column is tracked;
 * the whole buffer is then logged and handed to the port in one call. A port fault becomes a
 * RunError, except in close, which drops it. A job counts as open from the first delivery until
 * end_job or close.
 */
#include "console/printer_channel.hpp"

#include <utility>

#include "console/run_error.hpp"

namespace console {
namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;
constexpr std::uint8_t bs = 0x08;

}  // namespace

void PrinterChannel::send_item(std::string_view item)
{
    std::vector<std::uint8_t> out;
    // At column 70, 10 bytes still fit but 11 start a new line. At column 0 an overlong item gets
    // no extra line end and is split by put_byte.
    if (column_ > 0 && static_cast<int>(item.size()) > printer_width - column_) {
        put_byte(cr, out);
    }
    for (const char c : item) {
        put_byte(static_cast<std::uint8_t>(c), out);
    }
    deliver(out);
}

void PrinterChannel::send_line_end()
{
    std::vector<std::uint8_t> out;
    put_byte(cr, out);
    deliver(out);
}

void PrinterChannel::put_byte(std::uint8_t byte, std::vector<std::uint8_t>& out)
{
    out.push_back(byte);
    if (byte == cr) {
        out.push_back(lf);
        column_ = 0;
    } else if (byte >= 32) {
        // The 80th printable byte brings its own CR LF, so column_ stays within 0 to 79.
        if (++column_ == printer_width) {
            out.push_back(cr);
            out.push_back(lf);
            column_ = 0;
        }
    } else if (byte == bs && column_ > 0) {
        --column_;
    }
}

void PrinterChannel::deliver(const std::vector<std::uint8_t>& bytes)
{
    job_open_ = true;
    // Logged before sending, so the bytes of a failed send stay in sent_ until take_sent.
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
    if (const auto fault = port_.send(bytes); fault != machine::DeviceFault::none) {
        raise_run_error(error_for_fault(fault), "printer", port_.fault_detail());
    }
}

void PrinterChannel::end_job()
{
    // Cleared before the port call: after a fault here, close does not end the job again.
    job_open_ = false;
    if (const auto fault = port_.end_job(); fault != machine::DeviceFault::none) {
        raise_run_error(error_for_fault(fault), "printer", port_.fault_detail());
    }
}

std::vector<std::uint8_t> PrinterChannel::take_sent()
{
    return std::exchange(sent_, {});
}

void PrinterChannel::close()
{
    if (job_open_) {
        job_open_ = false;
        static_cast<void>(port_.end_job());
    }
}

}  // namespace console
