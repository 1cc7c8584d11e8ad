/*
 * Turns a driver's status bits into a fault and matching words. The words are chosen from the
 * fault, so the two cannot disagree.
 */
#include "host/printer/lp_status.hpp"

#include <linux/lp.h>
#include <sys/ioctl.h>

namespace host {

machine::DeviceFault fault_from_lp_status(int status)
{
    if ((status & LP_POUTPA) != 0) {
        return machine::DeviceFault::out_of_paper;
    }
    // Select and error signal trouble when clear: a status of 0 gives printer_not_ready, as this
    // test comes before the error line.
    if ((status & LP_PSELECD) == 0) {
        return machine::DeviceFault::printer_not_ready;
    }
    if ((status & LP_PERRORP) == 0) {  // the error line is active low
        return machine::DeviceFault::write_fault;
    }
    return machine::DeviceFault::none;
}

std::string_view lp_status_words(int status)
{
    switch (fault_from_lp_status(status)) {
    case machine::DeviceFault::out_of_paper: return "paper out";
    case machine::DeviceFault::printer_not_ready: return "off line";
    case machine::DeviceFault::write_fault: return "printer error";
    default: return {};
    }
}

std::optional<int> read_lp_status(int fd)
{
    int status = 0;
    if (::ioctl(fd, LPGETSTATUS, &status) != 0) {
        return std::nullopt;
    }
    return status;
}

PrinterReport reported_printer_fault(int fd)
{
    const auto status = read_lp_status(fd);
    // A failed request yields the default report, no fault and no words, the same as a ready
    // printer.
    if (!status) {
        return {};
    }
    return {fault_from_lp_status(*status), lp_status_words(*status)};
}

}  // namespace host
