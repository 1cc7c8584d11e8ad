/*
 * Passes printer bytes to an inner port that keeps them in a file, and redraws the picture from
 * that whole file whenever a job ends. Sending never touches the picture. The factory decides by
 * the target's name whether this port is used, and points the inner port and the reading back at
 * the same file.
 */
#include "viewer/rendering_printer_port.hpp"

#include <string>
#include <variant>

#include "machine/printer/printer_target.hpp"
#include "viewer/output_format.hpp"
#include "viewer/stream_input.hpp"
#include "viewer/stream_rendering.hpp"

namespace viewer {

RenderingPrinterPort::RenderingPrinterPort(std::unique_ptr<machine::PrinterPort> stream_port,
                                           std::filesystem::path stream_file, std::filesystem::path rendering)
    : stream_port_(std::move(stream_port)), stream_file_(std::move(stream_file)), rendering_(std::move(rendering))
{
}

// Every result of the inner port passes through here, so its detail is copied while the fault is
// fresh. Success leaves the earlier detail standing.
machine::DeviceFault RenderingPrinterPort::stream_fault(machine::DeviceFault fault)
{
    if (fault != machine::DeviceFault::none) {
        detail_ = stream_port_->fault_detail();
    }
    return fault;
}

machine::DeviceFault RenderingPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    return stream_fault(stream_port_->send(bytes));
}

machine::DeviceFault RenderingPrinterPort::end_job()
{
    // The inner port must end its job first, because the picture is drawn from what the file
    // holds; if that fails, the old picture is left alone.
    if (const auto fault = stream_fault(stream_port_->end_job()); fault != machine::DeviceFault::none) {
        return fault;
    }
    const auto stream = read_stream_file(stream_file_);
    if (const auto* problem = std::get_if<std::string>(&stream)) {
        detail_ = *problem;
        return machine::DeviceFault::write_fault;
    }
    const RenderSettings settings{std::nullopt, nullptr, 1};
    if (const auto problem = render_stream(std::get<StreamBytes>(stream), settings, rendering_)) {
        detail_ = *problem;
        return machine::DeviceFault::write_fault;
    }
    return machine::DeviceFault::none;
}

bool names_rendering(std::string_view target)
{
    // A target starting with a bar is not taken as a file name, even if it ends like one: "|x.pdf"
    // goes to the ordinary port.
    return !target.starts_with('|') && output_format_of(std::filesystem::path(target)).has_value();
}

std::unique_ptr<machine::PrinterPort> make_viewing_printer_port(std::string_view target,
                                                                const std::filesystem::path& start_folder,
                                                                std::chrono::milliseconds time_out)
{
    if (!names_rendering(target)) {
        return machine::make_printer_port(target, start_folder, time_out);
    }
    // The suffix goes after the whole name, so "out.pdf" keeps its stream in "out.pdf.prn". An
    // absolute target stays as it is, since joining it to the start folder yields the target
    // alone.
    const std::string stream_target = std::string(target) + std::string(kept_stream_suffix);
    auto stream_port = machine::make_printer_port(stream_target, start_folder, time_out);
    return std::make_unique<RenderingPrinterPort>(std::move(stream_port), start_folder / stream_target,
                                                  start_folder / target);
}

}  // namespace viewer
