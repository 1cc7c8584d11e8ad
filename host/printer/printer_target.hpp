// Where LPT1 goes, as named by `--printer TARGET`:
//   |COMMAND   a print command run through /bin/sh for each label, which gets
//              the label on its standard input (`|lp -d NAME -o raw`),
//              run in the start folder;
//   cups:QUEUE a CUPS queue (`cups:` alone: the default destination): a raw
//              queue gets each label's bytes as a raw job, any other label
//              sheets drawn by the helper tagscr-draw (cups_printer_port);
//              cups-raw:QUEUE and cups-pdf:QUEUE force either;
//   NAME.pdf   (or .png, .svg) the labels drawn as a picture after each
//              label, the stream kept in NAME.pdf.prn (picture_printer_port);
//              with a sheet stock, label sheets that fill up across runs
//              (sheet_helper_port);
//   a path     a printer device or a FIFO, written raw, or else a file that
//              collects the printout. A relative path is taken from the start
//              folder. What the path names is looked at when the port opens,
//              at the first byte of a label.
// The options for label sheets and --keep are in printer_options.hpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/printer/cups_target.hpp"
#include "host/printer/printer_options.hpp"
#include "host/printer/sheet_hold.hpp"
#include "machine/printer_port.hpp"

namespace host {

inline constexpr std::string_view default_printer_target = "LPT1.PRN";

// `time_out` bounds every wait on a printer or print command that takes
// nothing: after it the port reports the printer not ready. The options
// must be ones that options_problem passes.
std::unique_ptr<machine::PrinterPort> make_printer_port(std::string_view target,
                                                        const std::filesystem::path& start_folder,
                                                        const PrinterOptions& options,
                                                        std::chrono::milliseconds time_out = std::chrono::seconds(10));
std::unique_ptr<machine::PrinterPort> make_printer_port(std::string_view target,
                                                        const std::filesystem::path& start_folder,
                                                        std::chrono::milliseconds time_out = std::chrono::seconds(10));

// The label sheets that a run on `target` may take places of, for its hold
// on them: none but for a picture with a sheet stock and a CUPS queue that
// may draw; for a queue without --stock, both of `default_stocks` (the
// Letter and the A4 sheets of the program's labels), since which it takes
// is the queue's paper, asked at the first label.
[[nodiscard]] std::vector<SheetKey> sheet_keys(std::string_view target, const PrinterOptions& options,
                                               std::span<const std::string_view> default_stocks);

}  // namespace host
