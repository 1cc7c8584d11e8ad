/*
 * Turns the operator's printer target into the port that serves it. The overload with options
 * picks out the two cases where options matter, a CUPS queue and a picture on sheets, and hands
 * the others to the plain overload, which tells a command, a CUPS queue, a picture and a path
 * apart in that order. Where the stream is to be kept as well, the printing port is wrapped
 * together with a file port for the copy. Names are sorted out here by their text alone.
 */
#include "machine/printer/printer_target.hpp"

#include <string>
#include <vector>

#include "machine/printer/cups_printer_port.hpp"
#include "machine/printer/cups_raw_printer_port.hpp"
#include "machine/printer/keeping_printer_port.hpp"
#include "machine/printer/path_printer_port.hpp"
#include "machine/printer/picture_printer_port.hpp"
#include "machine/printer/queue_printer_port.hpp"
#include "machine/printer/sheet_helper_port.hpp"
#include "machine/printer/sheet_stocks.hpp"

namespace machine {
namespace {

// A built-in sheet stock, or a template (which is a sheet).
bool on_sheets(const PrinterOptions& options)
{
    // Null both for no stock named and for a name that is not built in, which is why the next line
    // asks for options.stock again. "letter-525" is found with a sheet and gives true,
    // "continuous" is found without one and gives false, and an unknown name counts as a template
    // and gives true.
    const LabelStock* stock = options.stock ? find_built_in_stock(*options.stock) : nullptr;
    return options.stock && (stock == nullptr || stock->sheet.has_value());
}

// The helper's options for the stock, the start and the offset the
// operator named.
std::vector<std::string> sheet_options(const PrinterOptions& options)
{
    // Each option and its value are separate words, so a file name with blanks in it stays one
    // argument. Options not given add nothing, and the helper's own defaults apply.
    std::vector<std::string> words;
    if (options.stock) {
        words.insert(words.end(), {"--stock", *options.stock});
    }
    if (options.start) {
        words.insert(words.end(), {"--start", std::to_string(*options.start)});
    }
    if (options.stock_file) {
        words.insert(words.end(), {"--stock-file", *options.stock_file});
    }
    if (options.stock_force) {
        words.emplace_back("--stock-force");
    }
    if (options.offset) {
        words.insert(words.end(), {"--offset", *options.offset});
    }
    return words;
}

// An absolute name replaces the start folder when the two are joined, so "/dev/usb/lp0" stays as
// it is while "LPT1.PRN" lands in the start folder.
std::unique_ptr<PrinterPort> file_port(const std::string& name, const std::filesystem::path& start_folder,
                                       std::chrono::milliseconds time_out)
{
    return std::make_unique<PathPrinterPort>(start_folder / name, name, time_out);
}

// A raw queue takes only its name and the time-out; the stock, the start and the notes have no
// bearing on it. The other two forms share one port, which gets the whole target and so can still
// tell them apart.
std::unique_ptr<PrinterPort> cups_port(const CupsTarget& cups, const std::filesystem::path& start_folder,
                                       const PrinterOptions& options, std::chrono::milliseconds time_out)
{
    if (cups.form == CupsForm::raw) {
        return std::make_unique<CupsRawPrinterPort>(cups.queue, time_out);
    }
    return std::make_unique<CupsPrinterPort>(cups, SheetSetup{sheet_options(options), start_folder, options.notes},
                                             time_out);
}

// tagscr-draw --kind auto --sheets --stock NAME [--start N] - -o PICTURE,
// the stream kept beside the picture as on the strip.
std::unique_ptr<PrinterPort> picture_sheets_port(std::string_view target, const std::filesystem::path& start_folder,
                                                 const PrinterOptions& options, std::chrono::milliseconds time_out)
{
    std::vector<std::string> arguments{"--kind", "auto", "--sheets"};
    // The sheet options go before the "-" and the output name, which close the command line.
    const auto sheet = sheet_options(options);
    arguments.insert(arguments.end(), sheet.begin(), sheet.end());
    arguments.insert(arguments.end(), {"-", "-o", std::string(target)});
    // With a time-out of 10 seconds the helper gets 30 to answer. The file port for the kept
    // stream below stays at the plain time-out.
    auto sheets = std::make_unique<SheetHelperPort>(std::move(arguments), start_folder, time_out * sheet_helper_patience,
                                                    options.notes);
    const std::string kept = std::string(target) + std::string(kept_stream_suffix);
    return std::make_unique<KeepingPrinterPort>(std::move(sheets), file_port(kept, start_folder, time_out));
}

}  // namespace

std::unique_ptr<PrinterPort> make_printer_port(std::string_view target, const std::filesystem::path& start_folder,
                                               const PrinterOptions& options, std::chrono::milliseconds time_out)
{
    // CUPS targets are settled here and not left to the plain overload, which would build the port
    // with empty options and lose the stock and the notes.
    if (const auto cups = cups_target_of(target)) {
        auto printer = cups_port(*cups, start_folder, options, time_out);
        if (!options.keep) {
            return printer;
        }
        // The keeping port owns both the printer and the file port; the file's name is taken from
        // the start folder like a target's.
        return std::make_unique<KeepingPrinterPort>(std::move(printer), file_port(*options.keep, start_folder, time_out));
    }
    // A picture without a stock, or on the continuous strip, fails the second test and is drawn as
    // a strip by the plain overload.
    if (names_picture(target) && on_sheets(options)) {
        return picture_sheets_port(target, start_folder, options, time_out);
    }
    return make_printer_port(target, start_folder, time_out);
}

std::unique_ptr<PrinterPort> make_printer_port(std::string_view target, const std::filesystem::path& start_folder,
                                               std::chrono::milliseconds time_out)
{
    // Tested before the other kinds, so that a command is not taken for a picture or a queue by
    // what its text contains. A lone "|" gives an empty command, which the queue port answers with
    // unknown_unit at the first byte.
    if (target.starts_with('|')) {
        return std::make_unique<QueuePrinterPort>(std::string(target.substr(1)), start_folder, time_out);
    }
    if (const auto cups = cups_target_of(target)) {
        return cups_port(*cups, start_folder, {}, time_out);
    }
    if (names_picture(target)) {
        // The file port that writes the stream and the path handed over beside it must name the
        // same file, so both are built from this one string.
        const std::string kept = std::string(target) + std::string(kept_stream_suffix);
        return std::make_unique<PicturePrinterPort>(file_port(kept, start_folder, time_out), start_folder / kept,
                                                    std::string(target), start_folder, time_out);
    }
    return file_port(std::string(target), start_folder, time_out);
}

}  // namespace machine
