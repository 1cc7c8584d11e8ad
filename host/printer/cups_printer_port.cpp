/*
 * Puts off the choice of a printer port until the first send that carries bytes, then passes each
 * call on to the port held in `printer_`. Until that port exists, the job name and the text of a
 * failed lookup are kept here.
 */
#include "host/printer/cups_printer_port.hpp"

#include "host/printer/cups_queue.hpp"
#include "host/printer/cups_raw_printer_port.hpp"
#include "host/printer/sheet_helper_port.hpp"

namespace host {

CupsPrinterPort::CupsPrinterPort(CupsTarget target, SheetSetup sheets, std::chrono::milliseconds time_out)
    : target_(std::move(target)), sheets_(std::move(sheets)), time_out_(time_out)
{
}

machine::DeviceFault CupsPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    // An empty send before the choice asks CUPS nothing and succeeds.
    if (!printer_ && !bytes.empty()) {
        if (const machine::DeviceFault fault = choose(); fault != machine::DeviceFault::none) {
            return fault;
        }
        if (!job_name_.empty()) {
            printer_->name_job(job_name_);
        }
    }
    return printer_ ? printer_->send(bytes) : machine::DeviceFault::none;
}

machine::DeviceFault CupsPrinterPort::end_job()
{
    return printer_ ? printer_->end_job() : machine::DeviceFault::none;
}

void CupsPrinterPort::name_job(std::string_view title)
{
    job_name_ = title;
    if (printer_) {
        printer_->name_job(title);
    }
}

std::string CupsPrinterPort::fault_detail() const
{
    return printer_ ? printer_->fault_detail() : detail_;
}

machine::DeviceFault CupsPrinterPort::choose()
{
    // With the form and the name both settled, no lookup is needed. An empty name still needs one,
    // since the default queue's own name comes from the facts.
    if (target_.form == CupsForm::drawn && !target_.queue.empty()) {
        choose_sheets(target_.queue);
        return machine::DeviceFault::none;
    }
    CupsQueue queue(target_.queue, time_out_);
    QueueFacts facts;
    // A queue found but paused or out of paper fails here too, so `printer_` stays null and the
    // next send asks again.
    if (const machine::DeviceFault fault = queue.look_up(facts); fault != machine::DeviceFault::none) {
        detail_ = queue.detail();
        return fault;
    }
    if (target_.form != CupsForm::drawn && is_raw_queue(facts)) {
        printer_ = std::make_unique<CupsRawPrinterPort>(facts.name, time_out_);
    } else {
        choose_sheets(facts.name);
    }
    return machine::DeviceFault::none;
}

// tagscr-draw --sheets ... - --print cups-pdf:QUEUE
void CupsPrinterPort::choose_sheets(const std::string& queue)
{
    // Works on a copy, so the stored setup keeps its own outlet.
    SheetHelperSetup setup = sheets_.helper;
    setup.outlet = {"-", "--print", "cups-pdf:" + queue};
    printer_ = std::make_unique<SheetHelperPort>(std::move(setup), time_out_ * sheet_helper_patience, sheets_.notes,
                                                 sheets_.find_helper);
}

}  // namespace host
