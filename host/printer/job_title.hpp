// The title of a print job as a CUPS queue lists it (lpstat, the web pages):
// a label's name, which is code page 437 text that may hold any byte, made
// into the printable UTF-8 that an IPP name must be.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The longest IPP name, in bytes (RFC 8011, name(MAX)).
inline constexpr std::size_t job_title_limit = 255;

// Printable ASCII stays, bytes 128-255 become their code page 437 glyphs,
// control bytes and 127 become "?", as on a printed label; a title past the
// limit loses its end, never part of a character.
[[nodiscard]] std::string job_title(std::string_view cp437_text);

}  // namespace host
