// The picture targets of `--printer`: NAME.pdf, NAME.png or NAME.svg, whose
// byte stream is kept beside them in NAME.pdf.prn (picture_printer_port.hpp).
#pragma once

#include <string_view>

namespace host {

inline constexpr std::string_view kept_stream_suffix = ".prn";

// True for a target drawn as a picture: a path ending in .pdf, .png or .svg
// (in either case) that no form before the picture's takes
// (printer_targets.def).
[[nodiscard]] bool names_picture(std::string_view target);

}  // namespace host
