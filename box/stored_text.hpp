// Text the catalogue keeps and shows that came from the host, not from a
// disk: image paths, station names, error details. Such text is bytes, and
// not every byte string is UTF-8, which a server refuses and a JSON reader
// rejects. One escape, written the same way by the stores and every output:
//
//   \xHH   stands for the byte HH (two upper-case hex digits);
//   a byte that begins or continues no valid UTF-8 sequence is written so;
//   a backslash that would read as such an escape is written \x5C.
//
// Every other character, a lone backslash of a DOS path included, stands for
// itself, so UTF-8 text that holds no "\x" and two hex digits is kept as it
// is, and original_bytes() gives back the bytes whatever they were.
#pragma once

#include <string>
#include <string_view>

namespace box {

// The bytes in their stored form: valid UTF-8 always.
[[nodiscard]] std::string stored_text(std::string_view bytes);
// As stored_text(), and the control characters too (C0, DEL and C1, which
// a terminal would act on) written as their escapes: for a terminal or a
// pipe.
[[nodiscard]] std::string printable_text(std::string_view bytes);
// The bytes that stored_text() or printable_text() wrote. Text that holds no
// escape is its own bytes.
[[nodiscard]] std::string original_bytes(std::string_view text);
// Whether `bytes` is valid UTF-8 (no overlong form, no surrogate, nothing
// past U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view bytes);

}  // namespace box
