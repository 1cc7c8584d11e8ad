// The drawing helper of the picture target, tagscr-draw, as a child of the
// label program: started with its standard input and output on pipes, in
// the start folder and a process group of its own, its errors thrown away
// so that nothing ever writes over the program's screen. It speaks the
// drawing protocol (drawing_protocol.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/device_fault.hpp"
#include "machine/printer/child_process.hpp"
#include "machine/unique_fd.hpp"

namespace machine {

inline constexpr std::string_view drawing_helper_name = "tagscr-draw";

// tagscr-draw beside the running program, else the first on the PATH.
[[nodiscard]] std::optional<std::filesystem::path> find_drawing_helper();

struct HelperFault {
    DeviceFault fault = DeviceFault::none;
    std::string detail;  // for the error screen's detail line
    // The helper did not answer as it should (it ended, fell silent or said
    // something else): it is of no more use. Otherwise it answered with the
    // fault, and goes on.
    bool helper_lost = true;

    [[nodiscard]] bool failed() const { return fault != DeviceFault::none; }
};

class DrawingHelper {
public:
    // Starts `program` with `arguments`; check running() and start_fault.
    DrawingHelper(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, std::chrono::milliseconds time_out);
    // Lets the helper end at the end of its input; stops it when it does
    // not within the time-out.
    ~DrawingHelper();
    DrawingHelper(const DrawingHelper&) = delete;
    DrawingHelper& operator=(const DrawingHelper&) = delete;

    [[nodiscard]] const HelperFault& start_fault() const { return start_fault_; }

    // Bytes of the stream; a helper that takes nothing for the whole
    // time-out is not ready, one that has gone a write fault.
    [[nodiscard]] HelperFault send(std::span<const std::uint8_t> bytes);
    // The label is complete: waits for the helper's answer. A "busy" line
    // starts the time-out again.
    [[nodiscard]] HelperFault end_label();
    // The run ends: the helper sends the label sheet in hand; waits for its
    // answer as for a label.
    [[nodiscard]] HelperFault end_run();

    // The label sheets that the helper said went out, or could not go out,
    // since the last call.
    struct SheetLines {
        std::vector<std::string> sent;
        std::vector<std::string> unsent;
        std::vector<std::string> notes;  // about the labels
    };
    [[nodiscard]] SheetLines take_sheet_lines() { return std::exchange(sheet_lines_, {}); }

private:
    [[nodiscard]] HelperFault write_all(std::span<const std::uint8_t> bytes);
    [[nodiscard]] HelperFault read_answer();
    [[nodiscard]] HelperFault ended() const;

    std::chrono::milliseconds time_out_;
    UniqueFd to_helper_;
    UniqueFd from_helper_;
    ChildProcess process_;
    HelperFault start_fault_;
    std::string answer_;  // what has come of the answer line so far
    SheetLines sheet_lines_;
};

}  // namespace machine
