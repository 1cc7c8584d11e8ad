// What the picture target's printer port and its drawing helper (the
// program tagscr-draw, which draws with tagview's code) say to each other
// over the helper's standard input and output.
//
// To the helper, the printer stream in frames:
//   "D <count>\n" and <count> bytes     bytes of the stream, in order
//   "E\n"                               a label is complete: bring the
//                                       picture up to date and answer
//   "F\n"                               the run ends (label sheets only):
//                                       send the sheet in hand and answer
// From the helper, one line for each "E" and "F":
//   "ok\n"                              the picture shows the whole stream
//   "fail <what went wrong>\n"          it could not be brought up to date
//   "fault <kind> <what went wrong>\n"  the same, as a device fault of that
//                                       kind (label sheets on a print queue)
// and before it, while a long drawing goes on, any number of
//   "busy\n"                            still drawing
//   "sheet <note>\n"                    a label sheet went out
//   "unsent <note>\n"                   the last sheet could not go out
//   "hand <stock> <sheet> <place> <n> <first sheet> <first place> <before>\n"
//                                       (label sheets) the sheet in hand
//                                       is number <sheet> of <stock>, this
//                                       run's labels begin at <place>, and
//                                       they are the last <n> labels that
//                                       the helper answered "ok" for; the
//                                       run's first label went to place
//                                       <first place> of sheet <first sheet>,
//                                       and <before> of the run's labels
//                                       went on sheets before this one
//   "note <note>\n"                     about a label: its print runs past
//                                       the label's edge
//
// No line is longer than longest_reply bytes, its line end included: the
// helper cuts its problems and notes to fit.
// The helper ends when its standard input ends; with label sheets it first
// sends the sheet in hand, as for "F".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/device_fault.hpp"

namespace host::drawing_protocol {

[[nodiscard]] std::string data_header(std::size_t count);
inline constexpr std::string_view end_of_label = "E\n";
inline constexpr std::string_view end_of_run = "F\n";

inline constexpr std::size_t longest_reply = 4096;

inline constexpr std::string_view done_reply = "ok\n";
inline constexpr std::string_view busy_reply = "busy\n";
// The problem on one line: line ends and other control bytes become '?'.
[[nodiscard]] std::string failed_reply(std::string_view problem);
[[nodiscard]] std::string fault_reply(machine::DeviceFault fault, std::string_view problem);
[[nodiscard]] std::string sheet_reply(std::string_view note);
[[nodiscard]] std::string unsent_reply(std::string_view note);
[[nodiscard]] std::string note_reply(std::string_view note);

// The sheet in hand, as the "hand" line tells it.
struct SheetInHand {
    std::string stock;
    int sheet = 1;
    int place = 1;
    int labels = 0;  // the last labels answered "ok" that are on it
    // Where the run's first label went: a helper that draws the run's
    // finished sheets again starts there.
    int first_sheet = 1;
    int first_place = 1;
    // The run's labels on the sheets before it, so that a new helper goes
    // on numbering the labels in its notes where this one stopped.
    int labels_before = 0;

    bool operator==(const SheetInHand&) const = default;
};
[[nodiscard]] std::string in_hand_reply(const SheetInHand& hand);

struct Reply {
    enum class Kind { done, busy, failed, sheet_sent, sheet_unsent, in_hand, label_note, garbled, overlong };

    Kind kind = Kind::garbled;
    std::string problem;                                             // for failed; the note for the sheet lines
    machine::DeviceFault fault = machine::DeviceFault::write_fault;  // for failed
    SheetInHand hand;                                                // for in_hand
};

// One line of the helper's answer, without its line end.
[[nodiscard]] Reply read_reply(std::string_view line);

// The label program's side: the helper's answer taken apart into lines as
// the bytes arrive, in pieces of any size. A line that runs past
// longest_reply is overlong as soon as that many bytes have come without
// its end, and so is everything after it.
class ReplyReader {
public:
    void take(std::string_view bytes);
    // The reply of the next whole line; nothing until one has come.
    [[nodiscard]] std::optional<Reply> next();
    // The bytes held that no reply has taken yet: fewer than longest_reply
    // and the last piece taken.
    [[nodiscard]] std::size_t held() const { return pending_.size(); }

private:
    std::string pending_;
    std::size_t searched_ = 0;  // bytes of pending_ known to hold no line end
    bool overlong_ = false;
};

// The helper's side: frames taken apart as the bytes arrive, in pieces of
// any size.
class FrameReader {
public:
    struct Handlers {
        std::function<void(std::span<const std::uint8_t>)> data;  // a piece of a data frame
        std::function<void()> end_of_label;
        std::function<void()> end_of_run = [] {};
    };

    explicit FrameReader(Handlers handlers) : handlers_(std::move(handlers)) {}

    // False once the input is not a frame the protocol knows; everything
    // after that is ignored.
    bool take(std::span<const std::uint8_t> bytes);

private:
    bool take_header_byte(std::uint8_t byte);

    Handlers handlers_;
    std::string header_;
    std::size_t data_left_ = 0;
    bool garbled_ = false;
};

}  // namespace host::drawing_protocol
