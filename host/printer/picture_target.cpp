/*
 * Leaves the decision to the form table, so an earlier form wins.
 */
#include "host/printer/picture_target.hpp"

#include "host/printer/printer_target_forms.hpp"

namespace host {

bool names_picture(std::string_view target)
{
    return printer_target_form_of(target).kind == PrinterTargetKind::picture;
}

}  // namespace host
