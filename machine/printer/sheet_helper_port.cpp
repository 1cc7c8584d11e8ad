/*
 * Feeds the label stream to one drawing helper that stays alive from label to label, since a sheet
 * fills up over several of them. A fault during a label is held in label_fault_ and told by
 * end_job, while send reports none. A helper that is lost is dropped, and the first bytes of the
 * next label start another.
 */
#include "machine/printer/sheet_helper_port.hpp"

namespace machine {

SheetHelperPort::SheetHelperPort(std::vector<std::string> arguments, std::filesystem::path folder,
                                 std::chrono::milliseconds time_out, SheetNotes* notes, HelperLookup find_helper)
    : arguments_(std::move(arguments)),
      folder_(std::move(folder)),
      time_out_(time_out),
      notes_(notes),
      find_helper_(std::move(find_helper))
{
}

// The lines are taken after the run has ended, because ending it sends the sheet in hand and may
// add to them.
SheetHelperPort::~SheetHelperPort()
{
    if (helper_) {
        static_cast<void>(helper_->end_run());
        note_sheet_lines();
    }
}

DeviceFault SheetHelperPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return DeviceFault::none;
    }
    // The first bytes of a label clear the fault of the one before; a helper still running is used
    // again.
    if (!label_open_) {
        label_open_ = true;
        label_fault_ = {};
        if (!helper_) {
            start_helper();
        }
    }
    // After a fault the rest of the label is swallowed, so a new helper does not get half a label.
    if (helper_ && !label_fault_.failed()) {
        if (auto failed = helper_->send(bytes); failed.failed()) {
            label_fault_ = std::move(failed);
            helper_.reset();
        }
    }
    return DeviceFault::none;
}

DeviceFault SheetHelperPort::end_job()
{
    // A label without bytes, or a second call in a row, ends here with no fault.
    if (!std::exchange(label_open_, false)) {
        return DeviceFault::none;
    }
    // The exchange empties label_fault_, so the fault is told once.
    if (label_fault_.failed() || !helper_) {
        return told(std::exchange(label_fault_, {}));
    }
    auto answer = helper_->end_label();
    // Must come before the reset below, as it reads from the helper.
    note_sheet_lines();
    // A fault the helper itself reported, with the helper still there, keeps it for the next
    // label.
    if (answer.failed() && answer.helper_lost) {
        helper_.reset();
    }
    return told(std::move(answer));
}

void SheetHelperPort::start_helper()
{
    const auto program = find_helper_();
    if (!program) {
        label_fault_ = {DeviceFault::unknown_unit,
                        "no " + std::string(drawing_helper_name) + " beside the program or on the PATH"};
        return;
    }
    helper_ = std::make_unique<DrawingHelper>(*program, arguments_, folder_, time_out_);
    if (helper_->start_fault().failed()) {
        // Copied before the reset destroys the helper that holds it.
        label_fault_ = helper_->start_fault();
        helper_.reset();
    }
}

DeviceFault SheetHelperPort::told(HelperFault fault)
{
    // A label that went well clears the detail, so that no old complaint is shown with it.
    detail_ = fault.failed() ? fault.detail : std::string();
    return fault.fault;
}

void SheetHelperPort::note_sheet_lines()
{
    // Needs a helper. The lines are taken from it even when there are no notes to add them to.
    auto lines = helper_->take_sheet_lines();
    if (notes_ == nullptr) {
        return;
    }
    notes_->sent.insert(notes_->sent.end(), lines.sent.begin(), lines.sent.end());
    notes_->not_sent.insert(notes_->not_sent.end(), lines.unsent.begin(), lines.unsent.end());
    notes_->about_labels.insert(notes_->about_labels.end(), lines.notes.begin(), lines.notes.end());
}

}  // namespace machine
