// The PC's screen character set, code page 437, as Unicode: the glyph that
// each of the 256 bytes shows, and the byte that a typed character stands for.
#pragma once

#include <cstdint>
#include <optional>

namespace machine {

// The glyph of a screen byte. Bytes 1-31 and 127 show the PC's graphic
// glyphs (U+263A, U+2302, ...); byte 0 shows as a blank.
[[nodiscard]] char32_t cp437_to_unicode(std::uint8_t byte);

// The screen byte of a typed character: printable ASCII as itself, the
// glyphs of bytes 128-255 as those bytes. Everything else, the glyphs of the
// control bytes and of 127 included, has none: control keys arrive as
// control codes, not as glyphs.
[[nodiscard]] std::optional<std::uint8_t> cp437_from_unicode(char32_t character);

}  // namespace machine
