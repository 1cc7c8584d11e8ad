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

#include "host/printer/drawing_protocol.hpp"
#include "host/system/child_process.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/device_fault.hpp"

namespace host {

inline constexpr std::string_view drawing_helper_name = "tagscr-draw";

struct HelperFault {
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string detail;  // for the error screen's detail line
    // The helper did not answer as it should (it ended, fell silent or said
    // something else): it is of no more use. Otherwise it answered with the
    // fault, and goes on.
    bool helper_lost = true;

    [[nodiscard]] bool failed() const { return fault != machine::DeviceFault::none; }
};

class DrawingHelper {
public:
    // Starts `program` with `arguments`; check running() and start_fault.
    // `shared` become the helper's descriptors 3, 4, ... (the run's locks on
    // its label sheets, which the helper holds for as long as it runs).
    DrawingHelper(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, std::chrono::milliseconds time_out,
                  const std::vector<int>& shared = {});
    // Lets the helper end at the end of its input, and stops it when it
    // does not within the time-out; one that has failed to answer as it
    // should is stopped at once.
    ~DrawingHelper();
    DrawingHelper(const DrawingHelper&) = delete;
    DrawingHelper& operator=(const DrawingHelper&) = delete;

    [[nodiscard]] const HelperFault& start_fault() const { return start_fault_; }

    // Bytes of the stream. The first bytes of a label start its time-out:
    // the helper must take the label and answer for it before it is up,
    // whatever else it sends meanwhile, or it is not ready. One that has
    // gone is a write fault.
    [[nodiscard]] HelperFault send(std::span<const std::uint8_t> bytes);
    // The label is complete: waits for the helper's answer.
    [[nodiscard]] HelperFault end_label();
    // A label's last bytes and its end, written at once; then as end_label.
    [[nodiscard]] HelperFault send_label(std::span<const std::uint8_t> bytes);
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
    // The sheet in hand as the helper last told it, if it has since the
    // last call.
    [[nodiscard]] std::optional<drawing_protocol::SheetInHand> take_in_hand() { return std::exchange(in_hand_, {}); }

    // Ends the helper at once, before it can do anything more (such as
    // send the sheet in hand as its input ends).
    void abandon();

private:
    using Deadline = std::chrono::steady_clock::time_point;

    Deadline label_deadline();
    [[nodiscard]] HelperFault write_all(std::span<const std::uint8_t> bytes);
    [[nodiscard]] HelperFault finish(std::span<const std::uint8_t> frames);
    [[nodiscard]] HelperFault read_answer(Deadline deadline);
    [[nodiscard]] HelperFault lost(HelperFault fault);
    [[nodiscard]] HelperFault ended() const;

    std::chrono::milliseconds time_out_;
    UniqueFd to_helper_;
    UniqueFd from_helper_;
    ChildProcess process_;
    HelperFault start_fault_;
    drawing_protocol::ReplyReader replies_;
    std::optional<Deadline> deadline_;  // of the label under way
    bool lost_ = false;                 // it failed to answer as it should
    SheetLines sheet_lines_;
    std::optional<drawing_protocol::SheetInHand> in_hand_;
};

}  // namespace host
