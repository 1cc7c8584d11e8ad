#include "machine/printer/printer_target.hpp"

#include <array>
#include <string>

#include "machine/printer/cups_raw_printer_port.hpp"
#include "machine/printer/path_printer_port.hpp"
#include "machine/printer/picture_printer_port.hpp"
#include "machine/printer/queue_printer_port.hpp"

namespace machine {
namespace {

struct CupsPrefix {
    std::string_view prefix;
    CupsForm form;
};

constexpr std::array cups_prefixes{
    CupsPrefix{"cups:", CupsForm::as_the_queue_is},
    CupsPrefix{"cups-raw:", CupsForm::raw},
    CupsPrefix{"cups-pdf:", CupsForm::drawn},
};

}  // namespace

std::optional<CupsTarget> cups_target_of(std::string_view target)
{
    for (const auto& [prefix, form] : cups_prefixes) {
        if (target.starts_with(prefix)) {
            return CupsTarget{form, std::string(target.substr(prefix.size()))};
        }
    }
    return std::nullopt;
}

std::unique_ptr<PrinterPort> make_printer_port(std::string_view target, const std::filesystem::path& start_folder,
                                               std::chrono::milliseconds time_out)
{
    if (target.starts_with('|')) {
        return std::make_unique<QueuePrinterPort>(std::string(target.substr(1)), start_folder, time_out);
    }
    if (const auto cups = cups_target_of(target); cups && cups->form == CupsForm::raw) {
        return std::make_unique<CupsRawPrinterPort>(cups->queue, time_out);
    }
    if (names_picture(target)) {
        const std::string kept = std::string(target) + std::string(kept_stream_suffix);
        return std::make_unique<PicturePrinterPort>(std::make_unique<PathPrinterPort>(start_folder / kept, kept, time_out),
                                                    start_folder / kept, std::string(target), start_folder,
                                                    time_out);
    }
    return std::make_unique<PathPrinterPort>(start_folder / target, std::string(target), time_out);
}

}  // namespace machine
