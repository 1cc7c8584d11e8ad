// The program tagscr-draw: the drawing helper of the label programs'
// picture target. It takes tagview's options, with "-" for the input:
//
//   tagscr-draw [--kind epson|ibm|auto] [--stock NAME] [--start N] - -o OUTPUT
//
// and reads the printer stream in the frames of the drawing protocol
// (host/printer/drawing_protocol.hpp) on its standard input, answering
// on its standard output after each label. With --sheets it fills label
// sheets across runs instead, for a print queue or into a picture:
//
//   tagscr-draw --sheets [--destination TARGET] [--kind KIND] [--stock NAME]
//               [--start N [--on-sheet M]] - (-o OUTPUT | --print QUEUE)
//
// each label taking the next free place that LABELS.NXT in its folder
// keeps in TARGET's line (viewer/sheets/sheet_printer_port.hpp), and the sheet in
// hand going out at "F" or when its input ends. After each answer it tells
// the sheet in hand, which a new helper, started with --start and
// --on-sheet at its first place, is given again should this one fail. It ends with status 0 when its
// input ends, 2 for a bad command line or a frame it does not know, with a
// line on `errors` that says which; --version and --help answer on the
// output and end.
#pragma once

#include <span>
#include <string_view>

namespace viewer {

int run_draw_helper(std::span<const std::string_view> args, int input, int output, int errors);

}  // namespace viewer
