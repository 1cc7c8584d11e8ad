// A printer port whose stream is kept beside what it prints, in a file
// appended to like any printer file (`--keep FILE`), so that the labels can
// be drawn or printed again later.
#pragma once

#include <memory>
#include <string_view>

#include "machine/printer_port.hpp"

namespace machine {

class KeepingPrinterPort final : public PrinterPort {
public:
    KeepingPrinterPort(std::unique_ptr<PrinterPort> printer, std::unique_ptr<PrinterPort> keep);

    // The printer first: bytes it refuses are not kept.
    DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The kept stream is made durable first, so that a label the printer
    // then loses can be printed again.
    DeviceFault end_job() override;
    void name_job(std::string_view title) override { printer_->name_job(title); }
    [[nodiscard]] std::string fault_detail() const override;

private:
    DeviceFault note(DeviceFault fault, const PrinterPort& from);

    std::unique_ptr<PrinterPort> printer_;
    std::unique_ptr<PrinterPort> keep_;
    const PrinterPort* faulty_ = nullptr;
};

}  // namespace machine
