/*
 * Tells by a table which CUPS form a printer target names, and cuts off its marks to leave the
 * queue's name.
 */
#include "host/printer/cups_target.hpp"

#include <array>

#include "host/printer/printer_target_forms.hpp"

namespace host {
namespace {

struct CupsKind {
    PrinterTargetKind kind;
    CupsForm form;
};

constexpr std::array cups_kinds{
    CupsKind{PrinterTargetKind::cups, CupsForm::as_the_queue_is},
    CupsKind{PrinterTargetKind::cups_raw, CupsForm::raw},
    CupsKind{PrinterTargetKind::cups_pdf, CupsForm::drawn},
};

}  // namespace

std::optional<CupsTarget> cups_target_of(std::string_view target)
{
    const PrinterTargetForm& taken = printer_target_form_of(target);
    for (const auto& [kind, form] : cups_kinds) {
        if (taken.kind == kind) {
            // Where the marks are `cups-raw:`, "cups-raw:lab" gives the raw form and queue "lab",
            // and the marks alone give an empty queue.
            return CupsTarget{form, std::string(target.substr(taken.marks.size()))};
        }
    }
    return std::nullopt;
}

}  // namespace host
