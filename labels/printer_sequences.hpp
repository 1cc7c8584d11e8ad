// Every control byte the labels send, grouped into the named sequences of
// both command sets. A sequence is a short list of steps: bytes written as
// one printer item, or one printer line (the bytes, then the channel's CR LF;
// with no bytes a line end alone). Nothing else in the program writes
// control bytes.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "console/console.hpp"

namespace labels {

using namespace std::string_view_literals;

struct SequenceStep {
    enum class Kind { text, line };
    Kind kind;
    std::string_view bytes;
};

using Sequence = std::span<const SequenceStep>;

namespace step {

constexpr SequenceStep text(std::string_view bytes)
{
    return {SequenceStep::Kind::text, bytes};
}

constexpr SequenceStep line(std::string_view bytes = {})
{
    return {SequenceStep::Kind::line, bytes};
}

}  // namespace step

// ESC x 1 (near-letter quality on), ESC E (emphasised on), ESC G
// (double-strike on), ESC 0 (1/8-inch line spacing).
inline constexpr std::array title_mode_nlq{step::text("\x1b\x78\x31\x1b\x45\x1b\x47\x1b\x30"sv)};

// ESC E, ESC G, ESC 0: the title modes without near-letter quality.
inline constexpr std::array title_mode{step::text("\x1b\x45\x1b\x47\x1b\x30"sv)};

// ESC F (emphasised off), ESC A 5 (store 5/72-inch spacing), ESC 2 (start
// the stored spacing), ESC S "0" (superscript on), SI (condensed on).
inline constexpr std::array list_mode_ibm{step::text("\x1b\x46\x1b\x41\x05\x1b\x32\x1b\x53\x30\x0f"sv)};

// ESC F, ESC A 5 (5/72-inch spacing at once), ESC S NUL (superscript on),
// SI (condensed on).
inline constexpr std::array list_mode_epson{step::text("\x1b\x46\x1b\x41\x05\x1b\x53\x00\x0f"sv)};

// ESC 2: the stored 5/72-inch spacing once more, after the first rule line.
inline constexpr std::array list_spacing_ibm{step::text("\x1b\x32"sv)};

// The end and between-label sequences end in the line ends that bring the
// paper to the next label: every label moves it by its stock's pitch, 108/72
// inch for a 5.25-inch label and 216/72 for a 3.5-inch one, on both command
// sets. The IBM kind, which gets no ESC @ on the 5.25-inch label, feeds the
// last line end of each at 1/8 inch (ESC 0).

// ESC x 0 (near-letter quality off), ESC F, ESC H (double-strike off),
// ESC 2, ESC T (super- and subscript off), DC2 (condensed off), then ESC 0
// and CAN (clear the line buffer) with its line end: 9/72 inch after the
// four 5/72 line ends of the feed.
inline constexpr std::array end_of_label_ibm{
    step::text("\x1b\x78\x30\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12"sv),
    step::text("\x1b\x30"sv),
    step::line("\x18"sv),
};

// ESC 0 and a line end: the feed of 9/72 inch that brings the paper from
// the first of two labels, after its four line ends, to the second.
inline constexpr std::array feed_between_labels_ibm{
    step::text("\x1b\x30"sv),
    step::line(),
};

// CAN, ESC H, ESC 2, ESC T, DC2: between the first and the second label;
// the second title follows on the same line.
inline constexpr std::array between_labels_ibm{step::text("\x18\x1b\x48\x1b\x32\x1b\x54\x12"sv)};

// ESC F, ESC H, ESC 2, ESC T, DC2, then ESC 0 and CAN with its line end.
inline constexpr std::array end_of_second_label_ibm{
    step::text("\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12"sv),
    step::text("\x1b\x30"sv),
    step::line("\x18"sv),
};

// The same after a second label of 110 entries, whose closing line the
// feed's first line end ends: one more line end at 5/72 inch before ESC 0.
inline constexpr std::array end_of_full_second_label_ibm{
    step::text("\x1b\x46\x1b\x48\x1b\x32\x1b\x54\x12"sv),
    step::line(),
    step::text("\x1b\x30"sv),
    step::line("\x18"sv),
};

// ESC @ (initialise the printer), two line ends.
inline constexpr std::array end_of_label_epson{
    step::text("\x1b\x40"sv),
    step::line(),
    step::line(),
};

// ESC @ and CR as one item (the channel adds the LF), then a line end.
inline constexpr std::array end_of_second_label_epson{
    step::text("\x1b\x40\x0d"sv),
    step::line(),
};

// A lone CR (a line end on the wire) and five more line ends at 5/72 inch,
// then ESC H, ESC 2, ESC T, DC2, ESC @, and CAN with its line end at 1/6.
inline constexpr std::array end_of_35_label_ibm{
    step::text("\x0d"sv),
    step::line(),
    step::line(),
    step::line(),
    step::line(),
    step::line(),
    step::text("\x1b\x48\x1b\x32\x1b\x54\x12\x1b\x40"sv),
    step::line("\x18"sv),
};

// Five line ends at 5/72 inch (after the layout's one), ESC @, a line end.
inline constexpr std::array end_of_35_label_epson{
    step::line(), step::line(), step::line(), step::line(), step::line(), step::text("\x1b\x40"sv), step::line(),
};

// Hands the steps of a sequence to the printer channel in order.
void send_sequence(console::Console& con, Sequence sequence);

}  // namespace labels
