// What the picture target's printer port and its drawing helper (the
// program tagscr-draw, which draws with tagview's code) say to each other
// over the helper's standard input and output.
//
// To the helper, the printer stream in frames:
//   "D <count>\n" and <count> bytes     bytes of the stream, in order
//   "E\n"                               a label is complete: bring the
//                                       picture up to date and answer
// From the helper, one line for each "E":
//   "ok\n"                              the picture shows the whole stream
//   "fail <what went wrong>\n"          it could not be brought up to date
// and before it, while a long drawing goes on, any number of
//   "busy\n"                            still drawing: wait on
// The helper ends when its standard input ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace machine::drawing_protocol {

[[nodiscard]] std::string data_header(std::size_t count);
inline constexpr std::string_view end_of_label = "E\n";

inline constexpr std::string_view done_reply = "ok\n";
inline constexpr std::string_view busy_reply = "busy\n";
// The problem on one line: line ends and other control bytes become '?'.
[[nodiscard]] std::string failed_reply(std::string_view problem);

struct Reply {
    enum class Kind { done, busy, failed, garbled };

    Kind kind = Kind::garbled;
    std::string problem;  // for failed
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
