/*
 * Sends each block to the printer port and, once that has taken it, to the keeping port, and
 * remembers which of the two failed last so that the fault text is asked of that one.
 */
#include "host/printer/keeping_printer_port.hpp"

namespace machine {

KeepingPrinterPort::KeepingPrinterPort(std::unique_ptr<PrinterPort> printer, std::unique_ptr<PrinterPort> keep)
    : printer_(std::move(printer)), keep_(std::move(keep))
{
}

DeviceFault KeepingPrinterPort::note(DeviceFault fault, const PrinterPort& from)
{
    if (fault != DeviceFault::none) {
        faulty_ = &from;
    }
    return fault;
}

DeviceFault KeepingPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (const DeviceFault fault = note(printer_->send(bytes), *printer_); fault != DeviceFault::none) {
        return fault;
    }
    return note(keep_->send(bytes), *keep_);
}

DeviceFault KeepingPrinterPort::end_job()
{
    const DeviceFault kept = note(keep_->end_job(), *keep_);
    // Runs even when the keep failed, so the printer's job is ended in any case. Noted last, a
    // printer fault also supplies the detail, in step with the fault returned below.
    const DeviceFault printed = note(printer_->end_job(), *printer_);
    return printed != DeviceFault::none ? printed : kept;
}

std::string KeepingPrinterPort::fault_detail() const
{
    return faulty_ != nullptr ? faulty_->fault_detail() : std::string();
}

}  // namespace machine
