// A printer port whose stream is kept beside what it prints, in a file
// appended to like any printer file (`--keep FILE`), so that the labels can
// be drawn or printed again later.
#pragma once

#include <memory>
#include <string_view>

#include "machine/printer_port.hpp"

namespace host {

class KeepingPrinterPort final : public machine::PrinterPort {
public:
    KeepingPrinterPort(std::unique_ptr<machine::PrinterPort> printer, std::unique_ptr<machine::PrinterPort> keep);

    // The printer first: bytes it refuses are not kept.
    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The kept stream is made durable first, so that a label the printer
    // then loses can be printed again.
    machine::DeviceFault end_job() override;
    void name_job(std::string_view title) override { printer_->name_job(title); }
    [[nodiscard]] std::string fault_detail() const override;

private:
    machine::DeviceFault note(machine::DeviceFault fault, const machine::PrinterPort& from);

    std::unique_ptr<machine::PrinterPort> printer_;
    std::unique_ptr<machine::PrinterPort> keep_;
    const machine::PrinterPort* faulty_ = nullptr;
};

}  // namespace host
