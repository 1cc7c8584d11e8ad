/*
 * Builds the printer port, or the chain of ports, that a target and its options call for. The
 * make_printer_port() with options deals with CUPS queues and with pictures on sheets, and passes
 * the rest to the one without, which looks up the target's kind in plain_ports. Where a stream is
 * to be kept as well, a KeepingPrinterPort joins the drawing or queue port with a file port.
 * sheet_keys() opens nothing; it tells which sheets such a port may draw on, so its conditions
 * must stay in step with the choice of port.
 */
#include "host/printer/printer_target.hpp"

#include <array>
#include <string>
#include <vector>

#include "host/printer/cups_printer_port.hpp"
#include "host/printer/cups_raw_printer_port.hpp"
#include "host/printer/keeping_printer_port.hpp"
#include "host/printer/path_printer_port.hpp"
#include "host/printer/picture_printer_port.hpp"
#include "host/printer/printer_target_forms.hpp"
#include "host/printer/queue_printer_port.hpp"
#include "host/printer/sheet_helper_port.hpp"

namespace host {
namespace {

// How the helper finds and draws the stock the operator named: a template
// file, a stock drawn on though it does not fit, an offset.
std::vector<std::string> drawing_options(const PrinterOptions& options)
{
    std::vector<std::string> words;
    if (options.stock_file) {
        // An option and its value go in as two words of their own.
        words.insert(words.end(), {"--stock-file", *options.stock_file});
    }
    if (options.stock_force) {
        words.emplace_back("--stock-force");
    }
    if (options.offset) {
        words.insert(words.end(), {"--offset", *options.offset});
    }
    if (options.keep_offset) {
        words.emplace_back("--keep-offset");
    }
    return words;
}

// The helper's setup for the stock and the start the operator named, but
// for its outlet.
SheetHelperSetup sheet_setup(std::string_view target, const std::filesystem::path& start_folder,
                             const PrinterOptions& options)
{
    // The values go by position. The empty first one is the outlet, which picture_sheets_port()
    // fills in afterwards.
    return {{},           options.stock,       options.start,           std::string(target),
            start_folder, options.sheet_holds, drawing_options(options)};
}

std::unique_ptr<machine::PrinterPort> file_port(const std::string& name, const std::filesystem::path& start_folder,
                                                std::chrono::milliseconds time_out)
{
    // Joining with an absolute name yields that name alone: "/dev/lp0" stays as it is, while
    // "out.prn" lands in the start folder. The name as given goes along beside the full path.
    return std::make_unique<PathPrinterPort>(start_folder / name, name, time_out);
}

std::unique_ptr<machine::PrinterPort> cups_port(std::string_view target, const CupsTarget& cups,
                                                const std::filesystem::path& start_folder,
                                                const PrinterOptions& options, std::chrono::milliseconds time_out)
{
    // A raw queue gets only its name and the time-out; none of the sheet options reach it.
    if (cups.form == CupsForm::raw) {
        return std::make_unique<CupsRawPrinterPort>(cups.queue, time_out);
    }
    return std::make_unique<CupsPrinterPort>(
        cups, SheetSetup{sheet_setup(target, start_folder, options), options.notes}, time_out);
}

// tagscr-draw --sheets ... - -o PICTURE, the stream kept beside the picture
// as on the strip.
std::unique_ptr<machine::PrinterPort> picture_sheets_port(std::string_view target,
                                                          const std::filesystem::path& start_folder,
                                                          const PrinterOptions& options,
                                                          std::chrono::milliseconds time_out)
{
    SheetHelperSetup setup = sheet_setup(target, start_folder, options);
    setup.outlet = {"-", "-o", std::string(target)};
    // The outlet has the helper read the stream from "-" and write to the target, so "labels.pdf"
    // is drawn while "labels.pdf.prn" collects the bytes.
    setup.draws_finished_sheets = true;
    const std::string kept = std::string(target) + std::string(kept_stream_suffix);
    std::error_code error;
    // Measured while the port is being made, before it can append anything, so the size counts
    // only what was there earlier. With the error_code no exception is thrown, and a missing file
    // simply skips the block.
    if (std::filesystem::is_regular_file(start_folder / kept, error)) {
        setup.earlier_stream_bytes = std::filesystem::file_size(start_folder / kept, error);
        if (error) {
            // On failure file_size returns the largest value its type holds, which must not pass
            // for a length.
            setup.earlier_stream_bytes = 0;
        }
    }
    // The helper's time-out is the caller's multiplied by sheet_helper_patience; the kept file
    // below has the caller's as it is.
    auto sheets = std::make_unique<SheetHelperPort>(std::move(setup), time_out * sheet_helper_patience, options.notes);
    return std::make_unique<KeepingPrinterPort>(std::move(sheets), file_port(kept, start_folder, time_out));
}

using Folder = std::filesystem::path;
using Wait = std::chrono::milliseconds;

// The port each kind of target opens, without options.
struct PlainPort {
    PrinterTargetKind kind;
    // A plain function pointer, to which lambdas without captures convert, so the table can be
    // constexpr.
    std::unique_ptr<machine::PrinterPort> (*make)(std::string_view target, const Folder& start_folder, Wait time_out);
};

std::unique_ptr<machine::PrinterPort> cups_plain_port(std::string_view target, const Folder& start_folder,
                                                      Wait time_out)
{
    // The result is dereferenced unchecked: cups_target_of() must know every target that the form
    // table gives one of the three CUPS kinds. The empty options mean no stock, start or notes.
    return cups_port(target, *cups_target_of(target), start_folder, {}, time_out);
}

// Rows are found by kind, so their order does not matter. The lambdas that call make_unique spell
// out their return type because it would otherwise be the derived port's pointer, which does not
// fit `make`.
constexpr std::array plain_ports{
    PlainPort{PrinterTargetKind::command,
              [](std::string_view target, const Folder& start_folder,
                 Wait time_out) -> std::unique_ptr<machine::PrinterPort> {
                  // Drops the leading bar: "|lp -d NAME" runs "lp -d NAME".
                  return std::make_unique<QueuePrinterPort>(std::string(target.substr(1)), start_folder, time_out);
              }},
    PlainPort{PrinterTargetKind::cups, cups_plain_port},
    PlainPort{PrinterTargetKind::cups_raw, cups_plain_port},
    PlainPort{PrinterTargetKind::cups_pdf, cups_plain_port},
    PlainPort{PrinterTargetKind::picture,
              [](std::string_view target, const Folder& start_folder,
                 Wait time_out) -> std::unique_ptr<machine::PrinterPort> {
                  const std::string kept = std::string(target) + std::string(kept_stream_suffix);
                  // The file port and the picture port must name the same kept file, since the one
                  // appends to it and the other reads it back. The picture's name goes unjoined
                  // because the helper runs in start_folder.
                  return std::make_unique<PicturePrinterPort>(file_port(kept, start_folder, time_out),
                                                              start_folder / kept, std::string(target), start_folder,
                                                              time_out);
              }},
    PlainPort{PrinterTargetKind::path,
              [](std::string_view target, const Folder& start_folder, Wait time_out) {
                  return file_port(std::string(target), start_folder, time_out);
              }},
};

}  // namespace

std::vector<SheetKey> sheet_keys(std::string_view target, const PrinterOptions& options,
                                 std::span<const std::string_view> default_stocks)
{
    const auto cups = cups_target_of(target);
    // The same rule as fills_sheets() in printer_options.cpp: a queue that is not raw, or a
    // picture with a sheet stock.
    const bool may_draw = cups ? cups->form != CupsForm::raw : names_picture(target) && names_sheets(options);
    std::vector<SheetKey> keys;
    if (!may_draw) {
        return keys;
    }
    if (options.stock) {
        keys.push_back({std::string(target), *options.stock});
        return keys;
    }
    // Only a queue gets this far, as a picture without a stock has already returned. Two default
    // stocks give two keys for the one target.
    for (const auto stock : default_stocks) {
        keys.push_back({std::string(target), std::string(stock)});
    }
    return keys;
}

std::unique_ptr<machine::PrinterPort> make_printer_port(std::string_view target,
                                                        const std::filesystem::path& start_folder,
                                                        const PrinterOptions& options,
                                                        std::chrono::milliseconds time_out)
{
    // Queues come first because --keep is honoured only here; options_problem() refuses it for
    // other targets.
    if (const auto cups = cups_target_of(target)) {
        auto printer = cups_port(target, *cups, start_folder, options, time_out);
        if (!options.keep) {
            return printer;
        }
        return std::make_unique<KeepingPrinterPort>(std::move(printer),
                                                    file_port(*options.keep, start_folder, time_out));
    }
    // A picture without a sheet stock goes on to the plain table and is drawn on the strip.
    if (names_picture(target) && names_sheets(options)) {
        return picture_sheets_port(target, start_folder, options, time_out);
    }
    return make_printer_port(target, start_folder, time_out);
}

std::unique_ptr<machine::PrinterPort> make_printer_port(std::string_view target,
                                                        const std::filesystem::path& start_folder,
                                                        std::chrono::milliseconds time_out)
{
    const PrinterTargetKind kind = printer_target_form_of(target).kind;
    for (const auto& [port_kind, make] : plain_ports) {
        if (port_kind == kind) {
            return make(target, start_folder, time_out);
        }
    }
    // Each of the six kinds has a row above, so this serves only a kind added to the enum without
    // one.
    return file_port(std::string(target), start_folder, time_out);
}

}  // namespace host
