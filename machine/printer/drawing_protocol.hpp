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
//   "busy\n"                            still drawing: wait on
//   "sheet <note>\n"                    a label sheet went out
//   "unsent <note>\n"                   the last sheet could not go out
//   "note <note>\n"                     about a label: its print runs past
//                                       the label's edge
// The helper ends when its standard input ends; with label sheets it first
// sends the sheet in hand, as for "F".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "machine/device_fault.hpp"

namespace machine::drawing_protocol {

[[nodiscard]] std::string data_header(std::size_t count);
inline constexpr std::string_view end_of_label = "E\n";
inline constexpr std::string_view end_of_run = "F\n";

inline constexpr std::string_view done_reply = "ok\n";
inline constexpr std::string_view busy_reply = "busy\n";
// The problem on one line: line ends and other control bytes become '?'.
[[nodiscard]] std::string failed_reply(std::string_view problem);
[[nodiscard]] std::string fault_reply(DeviceFault fault, std::string_view problem);
[[nodiscard]] std::string sheet_reply(std::string_view note);
[[nodiscard]] std::string unsent_reply(std::string_view note);
[[nodiscard]] std::string note_reply(std::string_view note);

struct Reply {
    enum class Kind { done, busy, failed, sheet_sent, sheet_unsent, label_note, garbled };

    Kind kind = Kind::garbled;
    std::string problem;                         // for failed; the note for the sheet lines
    DeviceFault fault = DeviceFault::write_fault;  // for failed
};

// One line of the helper's answer, without its line end.
[[nodiscard]] Reply read_reply(std::string_view line);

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

}  // namespace machine::drawing_protocol
