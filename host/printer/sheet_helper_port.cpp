#include "host/printer/sheet_helper_port.hpp"

namespace host {

SheetHelperPort::SheetHelperPort(SheetHelperSetup setup, std::chrono::milliseconds time_out, SheetNotes* notes,
                                 HelperLookup find_helper)
    : setup_(std::move(setup)), time_out_(time_out), notes_(notes), find_helper_(std::move(find_helper))
{
}

SheetHelperPort::~SheetHelperPort()
{
    end_run();
}

machine::DeviceFault SheetHelperPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return machine::DeviceFault::none;
    }
    if (!label_open_) {
        label_open_ = true;
        label_fault_ = {};
        label_.clear();
        handed_over_ = false;
        start_failed_ = false;
        if (!helper_) {
            label_fault_ = start_helper();
        }
    }
    label_.insert(label_.end(), bytes.begin(), bytes.end());
    if (helper_ && !label_fault_.failed()) {
        if (auto failed = helper_->send(bytes); failed.failed()) {
            drop_helper();
            label_fault_ = hand_over(std::move(failed));
        }
    }
    return machine::DeviceFault::none;
}

machine::DeviceFault SheetHelperPort::end_job()
{
    if (!std::exchange(label_open_, false)) {
        return machine::DeviceFault::none;
    }
    auto answer = finish_label();
    // A new helper takes the sheet in hand now, should the program not get
    // to another label; unless one has just failed to start.
    if (!helper_ && !start_failed_) {
        static_cast<void>(start_helper());
    }
    return told(answer);
}

// The helper's answer for the label; a helper lost on the way is followed
// by one more, which gets the sheet in hand and the label.
HelperFault SheetHelperPort::finish_label()
{
    while (!label_fault_.failed() && helper_) {
        auto answer = helper_->end_label();
        note_sheet_lines();
        if (!answer.failed() || !answer.helper_lost) {
            answered(answer.failed() ? nullptr : &label_);
            return answer;
        }
        drop_helper();
        label_fault_ = hand_over(std::move(answer));
    }
    return std::exchange(label_fault_, {});
}

// Once a label: a new helper for the one that was lost, with the sheet in
// hand and the label's bytes so far; the fault when there is none.
HelperFault SheetHelperPort::hand_over(HelperFault lost)
{
    if (std::exchange(handed_over_, true)) {
        return lost;
    }
    if (auto failed = start_helper(); failed.failed()) {
        return failed;
    }
    if (auto failed = helper_->send(label_); failed.failed()) {
        drop_helper();
        return failed;
    }
    return {};
}

// A new helper, told where the sheet in hand began, gets its labels again.
HelperFault SheetHelperPort::start_helper()
{
    if (helper_) {
        return {};
    }
    const auto program = find_helper_();
    if (!program) {
        start_failed_ = true;
        return {machine::DeviceFault::unknown_unit, missing_drawing_helper()};
    }
    helper_ =
        std::make_unique<DrawingHelper>(*program, helper_arguments(), setup_.folder, time_out_, setup_.sheet_holds);
    auto failed = helper_->start_fault();
    if (!failed.failed()) {
        failed = carry_on();
    }
    if (!failed.failed()) {
        failed = hand_on(std::vector<Label>(in_hand_));
    }
    if (failed.failed()) {
        drop_helper();
        start_failed_ = true;
    }
    return failed;
}

// The labels of the run's finished sheets, to a new helper that draws them
// again; what it says of the sheet in hand meanwhile is not the sheet in
// hand yet.
HelperFault SheetHelperPort::carry_on()
{
    for (const auto& label : finished_) {
        auto failed = helper_->send_label(label);
        note_sheet_lines(false);
        static_cast<void>(helper_->take_in_hand());
        if (failed.failed()) {
            return failed;
        }
    }
    return {};
}

HelperFault SheetHelperPort::hand_on(const std::vector<Label>& labels)
{
    const auto kept = in_hand_;
    const auto kept_finished = finished_.size();
    const auto hand = hand_;
    in_hand_.clear();
    for (const auto& label : labels) {
        auto failed = helper_->send_label(label);
        note_sheet_lines(false);
        if (failed.failed()) {
            // The next helper starts from the same sheet again.
            drop_helper();
            in_hand_ = kept;
            finished_.resize(kept_finished);
            hand_ = hand;
            return failed;
        }
        answered(&label);
    }
    return {};
}

// --kind auto --sheets --destination TARGET [--stock NAME] [--start N
// [--on-sheet M [--carried K]]] and the outlet: once a helper has told
// where the sheet in hand stands, its stock, place and number; or, with the
// labels of finished sheets to draw again, where the run's first label
// went and how many labels they are.
std::vector<std::string> SheetHelperPort::helper_arguments() const
{
    std::vector<std::string> words{"--kind", "auto", "--sheets", "--destination", setup_.destination};
    const auto stock = hand_ ? std::optional(hand_->stock) : setup_.stock;
    if (stock) {
        words.insert(words.end(), {"--stock", *stock});
    }
    words.insert(words.end(), setup_.drawing.begin(), setup_.drawing.end());
    if (hand_ && !finished_.empty()) {
        words.insert(words.end(), {"--start", std::to_string(hand_->first_place), "--on-sheet",
                                   std::to_string(hand_->first_sheet), "--carried", std::to_string(finished_.size())});
    } else if (hand_) {
        words.insert(words.end(), {"--start", std::to_string(hand_->place), "--on-sheet", std::to_string(hand_->sheet),
                                   "--labels-before", std::to_string(hand_->labels_before)});
    } else if (setup_.start) {
        words.insert(words.end(), {"--start", std::to_string(*setup_.start)});
    }
    if (setup_.earlier_stream_bytes > 0) {
        words.insert(words.end(), {"--earlier", std::to_string(setup_.earlier_stream_bytes)});
    }
    words.insert(words.end(), setup_.outlet.begin(), setup_.outlet.end());
    return words;
}

// After the helper's answer: `label` (none when it was refused) joins the
// labels in hand, and those no longer on the sheet in hand are let go.
void SheetHelperPort::answered(const Label* label)
{
    if (label != nullptr) {
        in_hand_.push_back(*label);
    }
    if (auto hand = helper_->take_in_hand()) {
        const auto on_sheet = std::min(in_hand_.size(), static_cast<std::size_t>(hand->labels));
        const auto gone = in_hand_.end() - static_cast<std::ptrdiff_t>(on_sheet);
        if (setup_.draws_finished_sheets) {
            finished_.insert(finished_.end(), std::make_move_iterator(in_hand_.begin()), std::make_move_iterator(gone));
        }
        in_hand_.erase(in_hand_.begin(), gone);
        hand_ = std::move(hand);
    }
}

// A helper that failed might yet send the sheet in hand, which the next one
// gets too: it is ended at once.
void SheetHelperPort::drop_helper()
{
    if (helper_) {
        helper_->abandon();
        helper_.reset();
    }
}

// The sheet in hand goes out; a helper that fails at it is followed by one
// more, which gets the labels again.
void SheetHelperPort::end_run()
{
    for (int tries = 0; tries < 2; ++tries) {
        if (!helper_ && (in_hand_.empty() || start_helper().failed())) {
            break;
        }
        auto ended = helper_->end_run();
        note_sheet_lines();
        if (!ended.failed() || !ended.helper_lost) {
            in_hand_.clear();
            helper_.reset();
            return;
        }
        drop_helper();
    }
    if (!in_hand_.empty() && notes_ != nullptr && hand_) {
        notes_->not_sent.push_back("sheet " + std::to_string(hand_->sheet) + " of " + hand_->stock + ": " +
                                   std::to_string(in_hand_.size()) + " labels from place " +
                                   std::to_string(hand_->place) + " to " + setup_.destination +
                                   " failed: no drawing helper took them");
    }
}

machine::DeviceFault SheetHelperPort::told(const HelperFault& fault)
{
    detail_ = fault.failed() ? fault.detail : std::string();
    return fault.fault;
}

void SheetHelperPort::note_sheet_lines(bool about_new_labels)
{
    if (!helper_) {
        return;
    }
    auto lines = helper_->take_sheet_lines();
    if (notes_ == nullptr) {
        return;
    }
    notes_->sent.insert(notes_->sent.end(), lines.sent.begin(), lines.sent.end());
    notes_->not_sent.insert(notes_->not_sent.end(), lines.unsent.begin(), lines.unsent.end());
    if (about_new_labels) {
        notes_->about_labels.insert(notes_->about_labels.end(), lines.notes.begin(), lines.notes.end());
    }
}

}  // namespace host
