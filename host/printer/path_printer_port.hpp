// LPT1 delivered to a path: a file that collects the printout, or a printer
// device (a FIFO stands in for one just as well). The target is opened at a
// label's first byte and let go when the label is complete, so a file moved
// away is started again and a printer plugged back in is found again.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/printer/printer_path_kind.hpp"
#include "host/system/unique_fd.hpp"
#include "machine/printer_port.hpp"

namespace host {

class PathPrinterPort final : public machine::PrinterPort {
public:
    // `name` is the target as the operator gave it, for the detail of a
    // fault ("/dev/usb/lp0: No such device", "LPT1.PRN: Disk quota exceeded").
    PathPrinterPort(std::filesystem::path path, std::string name, std::chrono::milliseconds time_out);

    // A file gets every send written through at once, appended to what it
    // held; a device gets the bytes raw and may take up to the time-out to
    // start taking them. A target that cannot be opened is an unknown unit.
    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // A file is synced to its disk (a new one with its folder entry), so
    // that no label is lost if the program is killed afterwards.
    machine::DeviceFault end_job() override;
    // What the host said of the last fault: the target's name and the
    // system's error text, the printer's status ("paper out", "off line") or
    // the time-out; the file's name for a printer file that cannot be written.
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    machine::DeviceFault failed(machine::DeviceFault fault, std::string_view what);
    machine::DeviceFault failed(machine::DeviceFault fault, int error);
    machine::DeviceFault open_target();
    machine::DeviceFault append_to_file(std::span<const std::uint8_t> bytes);
    machine::DeviceFault write_to_device(std::span<const std::uint8_t> bytes);
    machine::DeviceFault device_failed(int error);
    machine::DeviceFault file_failed(int error);
    machine::DeviceFault make_file_durable();
    machine::DeviceFault sync_file();
    machine::DeviceFault sync_folder();

    std::filesystem::path path_;
    std::string name_;
    std::chrono::milliseconds time_out_;
    std::string detail_;
    UniqueFd fd_;
    PrinterPathKind kind_ = PrinterPathKind::refused;
    bool created_ = false;  // the file is new: its folder entry needs syncing too
};

}  // namespace host
