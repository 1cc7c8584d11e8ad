/*
 * Feeds one stream to two ports and reports a single fault for the pair. Each result of send and
 * end_job passes through note, which remembers the port that failed last for fault_detail.
 */
#include "host/printer/keeping_printer_port.hpp"

namespace host {

KeepingPrinterPort::KeepingPrinterPort(std::unique_ptr<machine::PrinterPort> printer,
                                       std::unique_ptr<machine::PrinterPort> keep)
    : printer_(std::move(printer)), keep_(std::move(keep))
{
}

machine::DeviceFault KeepingPrinterPort::note(machine::DeviceFault fault, const machine::PrinterPort& from)
{
    if (fault != machine::DeviceFault::none) {
        faulty_ = &from;
    }
    return fault;
}

machine::DeviceFault KeepingPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (const machine::DeviceFault fault = note(printer_->send(bytes), *printer_);
        fault != machine::DeviceFault::none) {
        return fault;
    }
    return note(keep_->send(bytes), *keep_);
}

machine::DeviceFault KeepingPrinterPort::end_job()
{
    // Both jobs are ended even if one fails. The printer is noted second, so when both fail the
    // returned fault and the detail both come from it.
    const machine::DeviceFault kept = note(keep_->end_job(), *keep_);
    const machine::DeviceFault printed = note(printer_->end_job(), *printer_);
    return printed != machine::DeviceFault::none ? printed : kept;
}

std::string KeepingPrinterPort::fault_detail() const
{
    return faulty_ != nullptr ? faulty_->fault_detail() : std::string();
}

}  // namespace host
