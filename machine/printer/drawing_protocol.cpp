/*
 * Builds the lines of the protocol and takes them apart again. The building functions add the line
 * end, while read_reply expects a line without it. FrameReader switches on data_left_: above zero,
 * bytes go straight to the data handler; at zero they gather as a header until a line end. Once a
 * header is refused, garbled_ stays set.
 */
#include "machine/printer/drawing_protocol.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace machine::drawing_protocol {
namespace {

// Longer than any header the port writes: "D " and a size_t.
constexpr std::size_t longest_header = 24;

// One table serves both directions, so fault_reply and read_reply agree on the names.
struct FaultName {
    DeviceFault fault;
    std::string_view name;
};

// The faults a label sheet's print queue or its LABELS.NXT can give.
constexpr std::array fault_names{
    FaultName{DeviceFault::unknown_unit, "unknown-unit"},
    FaultName{DeviceFault::write_fault, "write-fault"},
    FaultName{DeviceFault::out_of_paper, "out-of-paper"},
    FaultName{DeviceFault::printer_not_ready, "not-ready"},
    FaultName{DeviceFault::write_protected, "write-protected"},
    FaultName{DeviceFault::disk_full, "disk-full"},
    FaultName{DeviceFault::general_failure, "general-failure"},
};

// A line end inside the text would split the reply in two: "a\nb" becomes "a?b". The unsigned cast
// keeps bytes from 128 up, which a signed char would make negative and so less than 32.
std::string one_line(std::string_view text)
{
    std::string line;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 32 || byte == 127 ? '?' : c;
    }
    return line;
}

}  // namespace

std::string data_header(std::size_t count)
{
    return "D " + std::to_string(count) + "\n";
}

std::string failed_reply(std::string_view problem)
{
    return "fail " + one_line(problem) + "\n";
}

std::string fault_reply(DeviceFault fault, std::string_view problem)
{
    for (const auto& [known, name] : fault_names) {
        if (known == fault) {
            return "fault " + std::string(name) + " " + one_line(problem) + "\n";
        }
    }
    // A fault without a name in the table travels as a plain "fail", which read_reply gives back
    // as write_fault.
    return failed_reply(problem);
}

std::string sheet_reply(std::string_view note)
{
    return "sheet " + one_line(note) + "\n";
}

std::string unsent_reply(std::string_view note)
{
    return "unsent " + one_line(note) + "\n";
}

std::string note_reply(std::string_view note)
{
    return "note " + one_line(note) + "\n";
}

Reply read_reply(std::string_view line)
{
    // The constants end in a line end and the line does not, so it is cut off before the
    // comparison.
    if (line == done_reply.substr(0, done_reply.size() - 1)) {
        return {Reply::Kind::done, {}};
    }
    if (line == busy_reply.substr(0, busy_reply.size() - 1)) {
        return {Reply::Kind::busy, {}};
    }
    if (line.starts_with("fail ")) {
        return {Reply::Kind::failed, std::string(line.substr(5))};
    }
    if (line.starts_with("sheet ")) {
        return {Reply::Kind::sheet_sent, std::string(line.substr(6))};
    }
    if (line.starts_with("unsent ")) {
        return {Reply::Kind::sheet_unsent, std::string(line.substr(7))};
    }
    if (line.starts_with("note ")) {
        return {Reply::Kind::label_note, std::string(line.substr(5))};
    }
    if (line.starts_with("fault ")) {
        const auto rest = line.substr(6);
        const auto blank = rest.find(' ');
        // "fault disk-full No room" gives the name "disk-full" and the problem "No room". Without
        // a second blank the name is all of the rest, and the line counts as garbled.
        const auto name = rest.substr(0, blank);
        for (const auto& [fault, known] : fault_names) {
            if (known == name && blank != std::string_view::npos) {
                return {Reply::Kind::failed, std::string(rest.substr(blank + 1)), fault};
            }
        }
    }
    return {Reply::Kind::garbled, {}};
}

bool FrameReader::take(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty() && !garbled_) {
        // Data is passed on unread, so a line end in it starts nothing. "D 3\nab" followed by
        // "cE\n" calls the data handler with "ab", then "c", and then ends the label.
        if (data_left_ > 0) {
            const std::size_t count = std::min(data_left_, bytes.size());
            handlers_.data(bytes.first(count));
            data_left_ -= count;
            bytes = bytes.subspan(count);
            continue;
        }
        garbled_ = !take_header_byte(bytes.front());
        bytes = bytes.subspan(1);
    }
    return !garbled_;
}

bool FrameReader::take_header_byte(std::uint8_t byte)
{
    if (byte != '\n') {
        header_ += static_cast<char>(byte);
        // Input without a line end is refused at the 25th byte, so header_ cannot grow without
        // limit.
        return header_.size() <= longest_header;
    }
    // Emptied before any handler runs, so the next header starts afresh.
    const std::string header = std::exchange(header_, {});
    if (header == "E") {
        handlers_.end_of_label();
        return true;
    }
    if (header == "F") {
        handlers_.end_of_run();
        return true;
    }
    if (!header.starts_with("D ")) {
        return false;
    }
    std::size_t count = 0;
    const char* first = header.data() + 2;
    const char* last = header.data() + header.size();
    const auto [end, problem] = std::from_chars(first, last, count);
    // The digits must fill the rest of the header: "D 12x", "D " and a count too large for size_t
    // are refused. "D 0" passes, and the next byte starts a new header.
    if (problem != std::errc{} || end != last || first == last) {
        return false;
    }
    data_left_ = count;
    return true;
}

}  // namespace machine::drawing_protocol
