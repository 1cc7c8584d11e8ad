// LPT1 delivered to a path: a file that collects the printout, or a printer
// device (a FIFO stands in for one just as well). The target is opened at a
// label's first byte and let go when the label is complete, so a file moved
// away is started again and a printer plugged back in is found again.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "machine/printer/printer_path_kind.hpp"
#include "machine/printer_port.hpp"
#include "machine/unique_fd.hpp"

namespace machine {

class PathPrinterPort final : public PrinterPort {
public:
    PathPrinterPort(std::filesystem::path path, std::chrono::milliseconds time_out);

    // A file gets every send written through at once, appended to what it
    // held; a device gets the bytes raw and may take up to the time-out to
    // start taking them. A target that cannot be opened is an unknown unit.
    DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // A file is synced to its disk (a new one with its folder entry), so
    // that no label is lost if the program is killed afterwards.
    DeviceFault end_job() override;
    // The file's name and the host's words for its last fault.
    [[nodiscard]] std::string fault_detail() const override { return fault_detail_; }

private:
    DeviceFault open_target();
    DeviceFault append_to_file(std::span<const std::uint8_t> bytes);
    DeviceFault write_to_device(std::span<const std::uint8_t> bytes);
    DeviceFault device_failed(int error);
    DeviceFault file_failed(int error);
    DeviceFault make_file_durable();
    DeviceFault sync_file();
    DeviceFault sync_folder();

    std::filesystem::path path_;
    std::chrono::milliseconds time_out_;
    UniqueFd fd_;
    PrinterPathKind kind_ = PrinterPathKind::refused;
    bool created_ = false;  // the file is new: its folder entry needs syncing too
    std::string fault_detail_;
};

}  // namespace machine
