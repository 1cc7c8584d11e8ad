#include "host/printer/path_printer_port.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/printer/lp_status.hpp"
#include "host/printer/sigpipe_guard.hpp"
#include "host/printer/timed_write.hpp"
#include "host/system/descriptor_mode.hpp"
#include "machine/host_error_detail.hpp"

namespace host {
namespace {

// Never waits in open: a FIFO without a reader refuses at once instead of
// hanging until one comes. A file is written blocking again once it is
// known to be one.
constexpr int common_open_flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int open_flags(PrinterPathKind kind)
{
    return kind == PrinterPathKind::file ? common_open_flags | O_APPEND | O_CREAT : common_open_flags;
}

// "10 s", or "200 ms" for a time-out that is no whole number of seconds.
std::string time_out_text(std::chrono::milliseconds time_out)
{
    const auto count = time_out.count();
    return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

PathPrinterPort::PathPrinterPort(std::filesystem::path path, std::string name, std::chrono::milliseconds time_out)
    : path_(std::move(path)), name_(std::move(name)), time_out_(time_out)
{
}

machine::DeviceFault PathPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return machine::DeviceFault::none;
    }
    if (!fd_.valid()) {
        if (const machine::DeviceFault fault = open_target(); fault != machine::DeviceFault::none) {
            return fault;
        }
    }
    return kind_ == PrinterPathKind::file ? append_to_file(bytes) : write_to_device(bytes);
}

machine::DeviceFault PathPrinterPort::end_job()
{
    if (!fd_.valid()) {
        return machine::DeviceFault::none;
    }
    const machine::DeviceFault fault =
        kind_ == PrinterPathKind::file ? make_file_durable() : machine::DeviceFault::none;
    fd_.reset();
    return fault;
}

machine::DeviceFault PathPrinterPort::failed(machine::DeviceFault fault, std::string_view what)
{
    detail_ = machine::host_error_detail(name_, what);
    return fault;
}

machine::DeviceFault PathPrinterPort::failed(machine::DeviceFault fault, int error)
{
    detail_ = machine::host_error_detail(name_, error);
    return fault;
}

machine::DeviceFault PathPrinterPort::open_target()
{
    const PrinterPathKind expected = kind_of_path(path_);
    if (expected == PrinterPathKind::refused) {
        struct stat info {};
        return ::stat(path_.c_str(), &info) == 0
                   ? failed(machine::DeviceFault::unknown_unit, "no printer device or file")
                   : failed(machine::DeviceFault::unknown_unit, errno);
    }
    const bool existed = ::access(path_.c_str(), F_OK) == 0;
    UniqueFd fd(::open(path_.c_str(), open_flags(expected), 0644));
    if (!fd.valid()) {
        return failed(machine::DeviceFault::unknown_unit, errno);
    }
    // The name may have changed hands between the look and the open.
    if (kind_of_open_file(fd.get()) != expected) {
        return failed(machine::DeviceFault::unknown_unit, "changed while it was opened");
    }
    if (expected == PrinterPathKind::file && !set_non_blocking(fd.get(), false)) {
        return failed(machine::DeviceFault::general_failure, errno);
    }
    fd_ = std::move(fd);
    kind_ = expected;
    created_ = !existed;
    return machine::DeviceFault::none;
}

machine::DeviceFault PathPrinterPort::append_to_file(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return file_failed(n < 0 ? errno : ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return machine::DeviceFault::none;
}

machine::DeviceFault PathPrinterPort::make_file_durable()
{
    if (const machine::DeviceFault fault = sync_file(); fault != machine::DeviceFault::none) {
        return fault;
    }
    return created_ ? sync_folder() : machine::DeviceFault::none;
}

machine::DeviceFault PathPrinterPort::sync_file()
{
    while (::fsync(fd_.get()) != 0) {
        if (errno != EINTR) {
            return file_failed(errno);
        }
    }
    return machine::DeviceFault::none;
}

machine::DeviceFault PathPrinterPort::sync_folder()
{
    const auto parent = path_.parent_path();
    const UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return file_failed(errno);
    }
    created_ = false;
    return ::fsync(folder.get()) == 0 ? machine::DeviceFault::none : file_failed(errno);
}

// A file that cannot grow (a full disk, the quota, the file-size limit) is a
// full disk; anything else a general failure. Either way the file's name and
// the host's words are kept for the error screen.
machine::DeviceFault PathPrinterPort::file_failed(int error)
{
    detail_ = machine::host_error_detail(path_.filename().string(), error);
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? machine::DeviceFault::disk_full
                                                                : machine::DeviceFault::general_failure;
}

machine::DeviceFault PathPrinterPort::write_to_device(std::span<const std::uint8_t> bytes)
{
    // Like the PC's printer services: a printer that shows paper out or off
    // line is not sent anything.
    if (const auto report = reported_printer_fault(fd_.get()); report.fault != machine::DeviceFault::none) {
        return failed(report.fault, report.words);
    }
    TimedWrite written;
    {
        const SigpipeGuard guard;
        written = write_within(fd_.get(), bytes, time_out_);
    }
    if (written.timed_out) {
        const auto report = reported_printer_fault(fd_.get());
        return report.fault != machine::DeviceFault::none
                   ? failed(report.fault, report.words)
                   : failed(machine::DeviceFault::printer_not_ready,
                            "printer did not take the bytes within " + time_out_text(time_out_));
    }
    return written.error != 0 ? device_failed(written.error) : machine::DeviceFault::none;
}

// The printer drivers answer ENOSPC for paper out and EIO for a printer off
// line or in error; the status lines tell those apart from a device that has
// gone (unplugged, reader closed), which is let go so the next byte opens
// the target again.
machine::DeviceFault PathPrinterPort::device_failed(int error)
{
    if (error == ENOSPC) {
        return failed(machine::DeviceFault::out_of_paper, "paper out");
    }
    if (const auto report = reported_printer_fault(fd_.get()); report.fault != machine::DeviceFault::none) {
        return failed(report.fault, report.words);
    }
    fd_.reset();
    return failed(machine::DeviceFault::general_failure, error);
}

}  // namespace host
