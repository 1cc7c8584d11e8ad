#include "machine/printer/printer_target.hpp"

#include <string>

#include "machine/printer/path_printer_port.hpp"
#include "machine/printer/picture_printer_port.hpp"
#include "machine/printer/queue_printer_port.hpp"

namespace machine {

std::unique_ptr<PrinterPort> make_printer_port(std::string_view target, const std::filesystem::path& start_folder,
                                               std::chrono::milliseconds time_out)
{
    if (target.starts_with('|')) {
        return std::make_unique<QueuePrinterPort>(std::string(target.substr(1)), start_folder, time_out);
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
