/*
 * Prints label sheets through a CUPS queue: each sheet sent is drawn as a PDF in memory and
 * submitted as one job, and a failure leaves its explanation in detail_.
 */
#include "viewer/sheets/cups_sheet_outlet.hpp"

#include "viewer/sheets/sheet_drawing.hpp"

namespace viewer {

using machine::DeviceFault;

CupsSheetOutlet::CupsSheetOutlet(std::string queue, std::chrono::milliseconds time_out)
    : queue_(std::move(queue), time_out)
{
}

DeviceFault CupsSheetOutlet::ready()
{
    host::QueueFacts facts;
    // The paper is asked for only until one look-up succeeds; a failed one leaves media_known_
    // false, so the next call asks again.
    const DeviceFault fault = queue_.look_up(facts, !media_known_);
    detail_ = queue_.detail();
    if (fault == DeviceFault::none && !media_known_) {
        a4_ = host::media_is_a4(facts.media);
        media_known_ = true;
    }
    return fault;
}

DeviceFault CupsSheetOutlet::placed(const Sheet&, const LabelStock&)
{
    // Placing a label queues nothing; only send submits.
    return DeviceFault::none;
}

DeviceFault CupsSheetOutlet::send(const Sheet& sheet, const LabelStock& stock)
{
    const auto pdf = draw_sheet_pdf(sheet.printed, stock, sheet.first_place);
    if (pdf.problem) {
        detail_ = *pdf.problem;
        return DeviceFault::write_fault;
    }
    const std::string title = "sheet " + std::to_string(sheet.number) + " of " + std::string(stock.name);
    // A view into pdf.bytes, not a copy: pdf must outlive the submit call.
    const std::span<const std::uint8_t> document(reinterpret_cast<const std::uint8_t*>(pdf.bytes.data()),
                                                 pdf.bytes.size());
    const DeviceFault fault = queue_.submit(title, host::cups_pdf_format, document);
    if (fault != DeviceFault::none) {
        detail_ = queue_.detail();
    }
    return fault;
}

}  // namespace viewer
