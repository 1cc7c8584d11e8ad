// LPT1 handed to a print command (`|lp -d NAME -o raw`): each label is one
// job. The command starts at the job's first byte, reads the job on its
// standard input and, once the label is complete, sees the end of its input
// and is waited for, so every label prints as soon as it is done. The
// command runs in the start folder, where relative names in it begin. Its
// output is thrown away; the end of its error output is kept for the
// detail line of a fault ("lp: The printer or class does not exist.").
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "host/printer/error_tail.hpp"
#include "host/system/child_process.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/printer_port.hpp"

namespace host {

class QueuePrinterPort final : public machine::PrinterPort {
public:
    QueuePrinterPort(std::string command, std::filesystem::path folder, std::chrono::milliseconds time_out);
    // A job still open is handed on as it stands and its command reaped.
    ~QueuePrinterPort() override;
    QueuePrinterPort(const QueuePrinterPort&) = delete;
    QueuePrinterPort& operator=(const QueuePrinterPort&) = delete;

    // A command that cannot be started, or stops reading, is a write fault;
    // one that takes nothing for the whole time-out is not ready and is
    // stopped. Either way the job is dropped and the next byte starts anew.
    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // A command that fails or does not finish within the time-out after the
    // end of its input is a write fault or not ready.
    machine::DeviceFault end_job() override;
    // The command's last line of error output; without one, how it failed.
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    [[nodiscard]] bool job_open() const { return input_.valid(); }
    machine::DeviceFault start_job();
    machine::DeviceFault finish_job();
    ChildEnd wait_taking_errors();
    void abandon_job();
    machine::DeviceFault fail(machine::DeviceFault fault, const std::string& otherwise);

    std::string command_;
    std::filesystem::path folder_;
    std::chrono::milliseconds time_out_;
    UniqueFd input_;  // the writing end of the command's standard input
    ChildProcess process_;
    ErrorTail errors_;
    std::string detail_;
};

}  // namespace host
