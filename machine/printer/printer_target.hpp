// Where LPT1 goes, as named by `--printer TARGET`:
//   |COMMAND   a print command run through /bin/sh for each label, which gets
//              the label on its standard input (`|lp -d NAME -o raw`),
//              run in the start folder;
//   NAME.pdf   (or .png, .svg) the labels drawn as a picture after each
//              label, the stream kept in NAME.pdf.prn (picture_printer_port);
//   cups-raw:QUEUE  a CUPS queue that gets each label's bytes as a raw job
//              (`cups-raw:` alone: the default destination);
//   a path     a printer device or a FIFO, written raw, or else a file that
//              collects the printout. A relative path is taken from the start
//              folder. What the path names is looked at when the port opens,
//              at the first byte of a label.
// `cups:QUEUE` and `cups-pdf:QUEUE`, whose labels may be drawn, are the
// viewer's (viewer/rendering_printer_port.hpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/printer_port.hpp"

namespace machine {

inline constexpr std::string_view default_printer_target = "LPT1.PRN";

// How a CUPS queue gets the labels: as the queue is (raw bytes for a raw
// queue, drawn for any other), or forced one way.
enum class CupsForm { as_the_queue_is, raw, drawn };

struct CupsTarget {
    CupsForm form = CupsForm::as_the_queue_is;
    std::string queue;  // empty: the default destination
};

// cups:QUEUE, cups-raw:QUEUE or cups-pdf:QUEUE; nothing for other targets.
[[nodiscard]] std::optional<CupsTarget> cups_target_of(std::string_view target);

// `time_out` bounds every wait on a printer or print command that takes
// nothing: after it the port reports the printer not ready.
std::unique_ptr<PrinterPort> make_printer_port(std::string_view target, const std::filesystem::path& start_folder,
                                               std::chrono::milliseconds time_out = std::chrono::seconds(10));

}  // namespace machine
