#include "machine/printer/path_printer_port.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/printer/lp_status.hpp"
#include "machine/printer/sigpipe_guard.hpp"
#include "machine/printer/timed_write.hpp"

namespace machine {
namespace {

// Never waits in open: a FIFO without a reader refuses at once instead of
// hanging until one comes. A file is written blocking again once it is
// known to be one.
constexpr int common_open_flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int open_flags(PrinterPathKind kind)
{
    return kind == PrinterPathKind::file ? common_open_flags | O_APPEND | O_CREAT : common_open_flags;
}

bool blocking_again(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

PathPrinterPort::PathPrinterPort(std::filesystem::path path, std::chrono::milliseconds time_out)
    : path_(std::move(path)), time_out_(time_out)
{
}

DeviceFault PathPrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return DeviceFault::none;
    }
    if (!fd_.valid()) {
        if (const DeviceFault fault = open_target(); fault != DeviceFault::none) {
            return fault;
        }
    }
    return kind_ == PrinterPathKind::file ? append_to_file(bytes) : write_to_device(bytes);
}

DeviceFault PathPrinterPort::end_job()
{
    if (!fd_.valid()) {
        return DeviceFault::none;
    }
    const DeviceFault fault = kind_ == PrinterPathKind::file ? make_file_durable() : DeviceFault::none;
    fd_.reset();
    return fault;
}

DeviceFault PathPrinterPort::open_target()
{
    const PrinterPathKind expected = kind_of_path(path_);
    if (expected == PrinterPathKind::refused) {
        return DeviceFault::unknown_unit;
    }
    const bool existed = ::access(path_.c_str(), F_OK) == 0;
    UniqueFd fd(::open(path_.c_str(), open_flags(expected), 0644));
    // The name may have changed hands between the look and the open.
    if (!fd.valid() || kind_of_open_file(fd.get()) != expected) {
        return DeviceFault::unknown_unit;
    }
    if (expected == PrinterPathKind::file && !blocking_again(fd.get())) {
        return DeviceFault::general_failure;
    }
    fd_ = std::move(fd);
    kind_ = expected;
    created_ = !existed;
    return DeviceFault::none;
}

DeviceFault PathPrinterPort::append_to_file(std::span<const std::uint8_t> bytes)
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
    return DeviceFault::none;
}

DeviceFault PathPrinterPort::make_file_durable()
{
    if (const DeviceFault fault = sync_file(); fault != DeviceFault::none) {
        return fault;
    }
    return created_ ? sync_folder() : DeviceFault::none;
}

DeviceFault PathPrinterPort::sync_file()
{
    while (::fsync(fd_.get()) != 0) {
        if (errno != EINTR) {
            return file_failed(errno);
        }
    }
    return DeviceFault::none;
}

DeviceFault PathPrinterPort::sync_folder()
{
    const auto parent = path_.parent_path();
    const UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return DeviceFault::general_failure;
    }
    created_ = false;
    return ::fsync(folder.get()) == 0 ? DeviceFault::none : file_failed(errno);
}

// A file that cannot grow (a full disk, the quota, the file-size limit) is a
// full disk; anything else a general failure. Either way the host's words
// are kept for the error screen.
DeviceFault PathPrinterPort::file_failed(int error)
{
    fault_detail_ = path_.filename().string() + ": " + std::strerror(error);
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? DeviceFault::disk_full
                                                                : DeviceFault::general_failure;
}

DeviceFault PathPrinterPort::write_to_device(std::span<const std::uint8_t> bytes)
{
    // Like the PC's printer services: a printer that shows paper out or off
    // line is not sent anything.
    if (const DeviceFault fault = reported_printer_fault(fd_.get()); fault != DeviceFault::none) {
        return fault;
    }
    TimedWrite written;
    {
        const SigpipeGuard guard;
        written = write_within(fd_.get(), bytes, time_out_);
    }
    if (written.timed_out) {
        const DeviceFault fault = reported_printer_fault(fd_.get());
        return fault != DeviceFault::none ? fault : DeviceFault::printer_not_ready;
    }
    return written.error != 0 ? device_failed(written.error) : DeviceFault::none;
}

// The printer drivers answer ENOSPC for paper out and EIO for a printer off
// line or in error; the status lines tell those apart from a device that has
// gone (unplugged, reader closed), which is let go so the next byte opens
// the target again.
DeviceFault PathPrinterPort::device_failed(int error)
{
    if (error == ENOSPC) {
        return DeviceFault::out_of_paper;
    }
    if (const DeviceFault fault = reported_printer_fault(fd_.get()); fault != DeviceFault::none) {
        return fault;
    }
    fd_.reset();
    return DeviceFault::general_failure;
}

}  // namespace machine
