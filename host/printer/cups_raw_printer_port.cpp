/*
 * Gathers a label in memory and passes it to the CUPS queue as a single job at its end;
 * `label_open_` ties the calls together, set by the first accepted bytes and cleared by end_job.
 */
#include "host/printer/cups_raw_printer_port.hpp"

#include "host/printer/job_title.hpp"

namespace host {

CupsRawPrinterPort::CupsRawPrinterPort(std::string queue, std::chrono::milliseconds time_out)
    : queue_(std::move(queue), time_out)
{
}

machine::DeviceFault CupsRawPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return machine::DeviceFault::none;
    }
    if (!label_open_) {
        QueueFacts facts;
        if (const machine::DeviceFault fault = queue_.look_up(facts); fault != machine::DeviceFault::none) {
            return fault;
        }
        label_open_ = true;
    }
    label_.insert(label_.end(), bytes.begin(), bytes.end());
    return machine::DeviceFault::none;
}

void CupsRawPrinterPort::name_job(std::string_view title)
{
    title_ = job_title(title);
}

machine::DeviceFault CupsRawPrinterPort::end_job()
{
    if (!label_open_) {
        return machine::DeviceFault::none;
    }
    label_open_ = false;
    const machine::DeviceFault fault = queue_.submit(title_, cups_raw_format, label_);
    // Emptied whatever submit answered, so the bytes of a refused label never lead the next job.
    label_.clear();
    return fault;
}

}  // namespace host
