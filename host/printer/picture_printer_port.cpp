/*
 * Sends a label's bytes to the stream port first and then to the drawing helper. send() collects
 * them in label_bytes_, and end_job() hands them to the helper in one go once the stream port has
 * closed its job. A helper's fault waits in picture_fault_ until end_job(), while a stream fault
 * is returned at once and also lets the helper go. drawn_ ties the helper to the kept file, and
 * begin_label() compares the two before it keeps a running helper.
 */
#include "host/printer/picture_printer_port.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace host {

PicturePrinterPort::PicturePrinterPort(std::unique_ptr<machine::PrinterPort> stream_port,
                                       std::filesystem::path stream_file, std::string picture,
                                       std::filesystem::path folder, std::chrono::milliseconds time_out,
                                       HelperLookup find_helper)
    : stream_port_(std::move(stream_port)),
      stream_file_(std::move(stream_file)),
      picture_(std::move(picture)),
      folder_(std::move(folder)),
      time_out_(time_out),
      find_helper_(std::move(find_helper))
{
}

machine::DeviceFault PicturePrinterPort::send(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return machine::DeviceFault::none;
    }
    if (!label_open_) {
        // This must come before the stream port gets the bytes: a new helper is fed the file as it
        // stands, so bytes already appended would reach it twice, once from the file and once from
        // label_bytes_.
        begin_label();
    }
    if (const machine::DeviceFault fault = stream_port_->send(bytes); fault != machine::DeviceFault::none) {
        detail_ = stream_port_->fault_detail();
        // The empty fault records nothing for end_job(), since the stream's own fault is returned
        // here. With the label closed, the next bytes begin a new one.
        drop_helper({});
        label_open_ = false;
        return fault;
    }
    if (helper_) {
        label_bytes_.insert(label_bytes_.end(), bytes.begin(), bytes.end());
    }
    return machine::DeviceFault::none;
}

machine::DeviceFault PicturePrinterPort::end_job()
{
    // The label is closed whatever happens below. Without any bytes since the last end, the stream
    // port is still told, but nothing is drawn.
    const bool drawing = std::exchange(label_open_, false);
    if (const machine::DeviceFault fault = stream_port_->end_job(); fault != machine::DeviceFault::none) {
        detail_ = stream_port_->fault_detail();
        drop_helper({});
        return fault;
    }
    if (!drawing) {
        return machine::DeviceFault::none;
    }
    const auto bytes = std::exchange(label_bytes_, {});
    if (helper_) {
        if (auto failed = helper_->send_label(bytes); failed.failed()) {
            drop_helper(std::move(failed));
        } else {
            // Taken after the stream's job has ended, so the mark covers this label: 1000 bytes
            // kept and a label of 200 give a size of 1200, and the next label keeps the helper
            // only if the file still has that size, device and inode.
            drawn_ = kept_stream_mark();
        }
    }
    if (picture_fault_.failed()) {
        // The detail is copied first because the exchange empties picture_fault_.
        detail_ = picture_fault_.detail;
        return std::exchange(picture_fault_, {}).fault;
    }
    return machine::DeviceFault::none;
}

// A helper that drew the kept stream as it still stands goes on; else a
// new one starts from the file.
void PicturePrinterPort::begin_label()
{
    label_open_ = true;
    picture_fault_ = {};
    label_bytes_.clear();
    // The test of drawn_ is needed by itself: if the file could not be looked at either time, both
    // marks are empty and would compare equal.
    if (helper_ && (!drawn_ || kept_stream_mark() != drawn_)) {
        helper_.reset();
    }
    if (!helper_) {
        start_helper();
    }
}

void PicturePrinterPort::start_helper()
{
    const auto program = find_helper_();
    if (!program) {
        picture_fault_ = {machine::DeviceFault::unknown_unit, missing_drawing_helper()};
        return;
    }
    helper_ = std::make_unique<DrawingHelper>(*program, std::vector<std::string>{"--kind", "auto", "-", "-o", picture_},
                                              folder_, time_out_);
    if (helper_->start_fault().failed()) {
        // drop_helper() takes its fault by value, so it holds its own copy before the helper is
        // destroyed.
        drop_helper(helper_->start_fault());
        return;
    }
    send_kept_stream();
}

// What the kept stream held before this label: a regular file's bytes, read
// without waiting on anything else that may have taken its name.
void PicturePrinterPort::send_kept_stream()
{
    const UniqueFd file(::open(stream_file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    // The check is on the open descriptor, so it holds for the very file that is read. A missing
    // file is no fault: the helper just starts with nothing drawn.
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    std::array<std::uint8_t, std::size_t{64} * 1024> block{};
    for (;;) {
        const ssize_t got = ::read(file.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            drop_helper(
                {machine::DeviceFault::write_fault, stream_file_.filename().string() + ": " + std::strerror(errno)});
            return;
        }
        if (got == 0) {
            return;
        }
        if (auto failed = helper_->send(std::span(block.data(), static_cast<std::size_t>(got))); failed.failed()) {
            drop_helper(std::move(failed));
            // helper_ is null after the drop, so the loop must not go round again.
            return;
        }
    }
}

// The helper goes; the first fault of the label is the one told.
void PicturePrinterPort::drop_helper(HelperFault fault)
{
    helper_.reset();
    drawn_.reset();
    label_bytes_.clear();
    if (!picture_fault_.failed()) {
        picture_fault_ = std::move(fault);
    }
}

std::optional<PicturePrinterPort::FileMark> PicturePrinterPort::kept_stream_mark() const
{
    struct stat status {};
    if (::stat(stream_file_.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileMark{status.st_dev, status.st_ino, status.st_size};
}

}  // namespace host
