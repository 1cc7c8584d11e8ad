// The byte streams the two label programs send, built from their published
// layouts: title, list mode and rule, the names, the blank fill, the rule,
// the closing line and the end sequence of each printer kind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/stream/command_set.hpp"

namespace test_kit {

using namespace std::string_literals;

inline const std::string crlf = "\r\n";
// The literals are split because a hex escape takes in every hex digit after it: unsplit, the E or
// the 0 would become part of \x1b's number. The same holds for the strings below.
inline const std::string title_mode_nlq =
    "\x1bx1\x1b"
    "E\x1bG\x1b"
    "0";
inline const std::string title_mode =
    "\x1b"
    "E\x1bG\x1b"
    "0";
inline const std::string list_mode_ibm =
    "\x1b"
    "F\x1b"
    "A\x05\x1b"
    "2\x1bS0\x0f";
// The s suffix keeps the zero byte inside the string; built from a plain literal, it would end
// there.
inline const std::string list_mode_epson =
    "\x1b"
    "F\x1b"
    "A\x05\x1bS\x00\x0f"s;
inline const std::string list_spacing_ibm =
    "\x1b"
    "2";
inline const std::string end_of_label_ibm =
    "\x1bx0\x1b"
    "F\x1bH\x1b"
    "2\x1bT\x12\x1b"
    "0\x18\r\n";
inline const std::string feed_between_labels_ibm =
    "\x1b"
    "0\r\n";
inline const std::string between_labels_ibm =
    "\x18\x1bH\x1b"
    "2\x1bT\x12";
inline const std::string end_of_second_label_ibm =
    "\x1b"
    "F\x1bH\x1b"
    "2\x1bT\x12\x1b"
    "0\x18\r\n";
// Has one line end more than end_of_second_label_ibm, making up for the one that label_525 leaves
// off the closing line of a full second label.
inline const std::string end_of_full_second_label_ibm =
    "\x1b"
    "F\x1bH\x1b"
    "2\x1bT\x12\r\n\x1b"
    "0\x18\r\n";
inline const std::string end_of_label_epson = "\x1b@\r\n\r\n";
inline const std::string end_of_35_label_ibm =
    "\r\n\r\n\r\n\r\n\r\n\r\n\x1bH\x1b"
    "2\x1bT\x12\x1b@\x18\r\n";
inline const std::string end_of_35_label_epson = "\r\n\r\n\r\n\r\n\r\n\x1b@\r\n";

inline const std::string today = "03-15-1988";

// The default free space is that of an empty 360K disk: 354 clusters of 1024 bytes.
struct Disk {
    std::string name = "WORK DISK";
    std::string owner = "Jane Owner";
    std::string bytes_free = " 362496 ";  // sign place, digits, one blank
    int entries = 7;                      // -1: no entries
};

// The 13-character label text of entry `number`.
inline std::string label_text(int number)
{
    // Adding 1000 and dropping the first digit pads to three digits: 7 gives 1007, then "FILE007
    // .TXT ". Holds for numbers from 0 to 999.
    return "FILE" + std::to_string(1000 + number).substr(1) + " .TXT ";
}

inline bool is_ibm(viewer::CommandSet set)
{
    return set == viewer::CommandSet::ibm;
}

// The IBM stream sets its line spacing again once the rule is printed; the Epson stream has no
// such step.
inline std::string list_start(viewer::CommandSet set, int rule_length)
{
    std::string bytes = (is_ibm(set) ? list_mode_ibm : list_mode_epson) +
                        std::string(static_cast<std::size_t>(rule_length), '-') + crlf;
    return is_ibm(set) ? bytes + list_spacing_ibm : bytes;
}

inline std::string names(int first, int last, int per_line, const std::string& after_each)
{
    std::string bytes;
    for (int number = first; number <= last; ++number) {
        bytes += label_text(number) + after_each;
        // Lines break by entry number, not by place in the call, so a list must start just after a
        // multiple of `per_line`, as 1 and 56 do for five. An unfinished last line gets no line
        // end here; the caller's fill supplies it.
        if (number % per_line == 0) {
            bytes += crlf;
        }
    }
    return bytes;
}

inline std::string line_ends(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += crlf;
    }
    return bytes;
}

// tagscr21: one label for up to 55 entries, two for more (at most 110).
inline std::string label_525(viewer::CommandSet set, const Disk& disk)
{
    const bool ibm = is_ibm(set);
    const std::string rule = std::string(63, '-') + crlf;
    const int count = disk.entries;
    std::string bytes = title_mode_nlq + disk.name + crlf + list_start(set, 63);
    bytes += names(1, std::min(count, 55), 5, "");
    const std::string owner_line = "Library of " + disk.owner;
    if (count <= 55) {
        // Names and fill together always make 11 line ends. With 7 entries one comes after the
        // fifth name and 10 follow, the first of them ending the unfinished line; with 55 none is
        // added. An entry count of -1 is taken as 0.
        bytes += line_ends(11 - std::max(count, 0) / 5) + rule;
        // The two printer kinds differ in blanks and capitals, and a test compares bytes, so the
        // wordings are kept apart here and in the cases below.
        bytes += ibm ? today + disk.bytes_free + " Bytes free " + owner_line + crlf
                     : today + "  " + disk.bytes_free + "Bytes Free" + "    " + owner_line + crlf;
        return bytes + (ibm ? line_ends(4) + end_of_label_ibm : line_ends(1) + end_of_label_epson);
    }
    // No fill is needed: 55 names have already made 11 lines.
    bytes += rule;
    bytes += ibm ? today + disk.bytes_free + " Bytes free." + owner_line + crlf
                 : today + disk.bytes_free + " Bytes free " + owner_line + crlf;
    bytes += ibm ? line_ends(4) + feed_between_labels_ibm + between_labels_ibm : line_ends(1) + end_of_label_epson;
    bytes += title_mode + "#2: " + disk.name + crlf + list_start(set, 63);
    bytes += names(56, count, 5, "");
    // With 110 entries the second label is full too and needs no fill. The IBM closing line then
    // has no line end of its own.
    if (count == 110) {
        bytes += rule + today + disk.bytes_free + " Bytes free " + owner_line + (ibm ? "" : crlf);
    } else {
        // The same 11 lines, less those filled on this label: for 62 entries 62 / 5 - 11 is 1, so
        // 10 are added.
        bytes += line_ends(11 - (count / 5 - 11)) + rule;
        bytes += ibm ? today + disk.bytes_free + " Bytes free" + "  " + owner_line + crlf
                     : today + disk.bytes_free + " Bytes free " + owner_line + crlf;
    }
    const std::string& end_of_second = count == 110 ? end_of_full_second_label_ibm : end_of_second_label_ibm;
    return bytes + (ibm ? line_ends(4) + end_of_second : line_ends(1) + end_of_label_epson);
}

// tagscrsl: one label of at most 90 names.
inline std::string label_35(viewer::CommandSet set, const Disk& disk)
{
    const bool ibm = is_ibm(set);
    const std::string rule = std::string(39, '-') + crlf;
    const int count = disk.entries;
    std::string bytes = title_mode + disk.name + crlf + list_start(set, 39);
    bytes += names(1, std::min(count, 90), 3, " ");
    // The label has 30 lines of three names: 7 entries fill 2 and 28 line ends follow. Above 90
    // the list is cut at 90 and already full.
    if (count <= 90) {
        bytes += line_ends(30 - std::max(count, 0) / 3);
    }
    bytes += rule + disk.bytes_free;
    // Only the Epson wording changes when names had to be left out.
    bytes += ibm ? " Free. Library of " : (count > 90 ? "Free. Lib. of " : "Free Lib. of ");
    bytes += disk.owner + crlf;
    return bytes + (ibm ? end_of_35_label_ibm : crlf + end_of_35_label_epson);
}

inline std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    // The iterators cannot turn into bytes themselves, so the braces pick the range constructor,
    // and zero bytes in the text are kept.
    return {text.begin(), text.end()};
}

}  // namespace test_kit
