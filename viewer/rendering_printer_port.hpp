// LPT1 shown as a picture: `--printer NAME.pdf` (or .png, .svg) keeps the
// printer stream in NAME.pdf.prn, appended to like any printer file, and
// brings NAME.pdf up to date from the whole stream each time a label is
// done. The command set is told from the stream; the stock is the
// continuous strip.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "machine/printer_port.hpp"

namespace viewer {

inline constexpr std::string_view kept_stream_suffix = ".prn";

class RenderingPrinterPort final : public machine::PrinterPort {
public:
    // `stream_port` delivers to `stream_file`; `rendering` is the picture.
    RenderingPrinterPort(std::unique_ptr<machine::PrinterPort> stream_port, std::filesystem::path stream_file,
                         std::filesystem::path rendering);

    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The stream is made durable first; a picture that cannot be written is
    // a write fault, with the stream kept whole.
    machine::DeviceFault end_job() override;
    // The stream port's detail, or that the picture could not be drawn.
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    machine::DeviceFault stream_fault(machine::DeviceFault fault);

    std::unique_ptr<machine::PrinterPort> stream_port_;
    std::filesystem::path stream_file_;
    std::filesystem::path rendering_;
    std::string detail_;
};

// True for a target the port renders: a path ending in .pdf, .png or .svg.
[[nodiscard]] bool names_rendering(std::string_view target);

// The port for `--printer TARGET`: the rendering port for a rendered
// target, else the port that machine::make_printer_port makes.
[[nodiscard]] std::unique_ptr<machine::PrinterPort> make_viewing_printer_port(
    std::string_view target, const std::filesystem::path& start_folder,
    std::chrono::milliseconds time_out = std::chrono::seconds(10));

}  // namespace viewer
