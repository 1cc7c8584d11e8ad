/*
 * Writes and reads both directions of a protocol between a label's sender and the helper that
 * draws it. One way go header lines, "D" with a count and that many raw bytes after it, or a lone
 * E or F; FrameReader takes them apart and calls its handlers. The other way come text lines built
 * by one_line, which ReplyReader cuts at their line ends and read_reply sorts by their first word.
 * Both readers keep their state between calls, so input may arrive cut at any byte.
 */
#include "host/printer/drawing_protocol.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

namespace host::drawing_protocol {
namespace {

// Longer than any header the port writes: "D " and a size_t.
constexpr std::size_t longest_header = 24;

struct FaultName {
    machine::DeviceFault fault;
    std::string_view name;
};

// The faults a label sheet's print queue or its LABELS.NXT can give.
constexpr std::array fault_names{
    FaultName{machine::DeviceFault::unknown_unit, "unknown-unit"},
    FaultName{machine::DeviceFault::write_fault, "write-fault"},
    FaultName{machine::DeviceFault::out_of_paper, "out-of-paper"},
    FaultName{machine::DeviceFault::printer_not_ready, "not-ready"},
    FaultName{machine::DeviceFault::write_protected, "write-protected"},
    FaultName{machine::DeviceFault::access_refused, "access-refused"},
    FaultName{machine::DeviceFault::sharing_violation, "in-use"},
    FaultName{machine::DeviceFault::disk_full, "disk-full"},
    FaultName{machine::DeviceFault::general_failure, "general-failure"},
};

// `head` and `text` as one line of the protocol: control bytes in the text
// become '?', and it is cut to fit.
std::string one_line(std::string_view head, std::string_view text)
{
    std::string line(head);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be negative,
        // count as below 32 and turn into '?'. A line end inside the text would split the reply in
        // two.
        line += byte < 32 || byte == 127 ? '?' : c;
    }
    // One byte is left for the line end, so the longest line made here is just what ReplyReader
    // still accepts.
    line.resize(std::min(line.size(), longest_reply - 1));
    return line + "\n";
}

std::optional<int> count_of(std::string_view text, int least)
{
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12" gives 12, while "12x", an empty text, a number too
    // big for int, or "0" where the least is 1 give nothing.
    if (text.empty() || problem != std::errc{} || end != text.data() + text.size() || value < least) {
        return std::nullopt;
    }
    return value;
}

// "<stock> <sheet> <place> <n> <first sheet> <first place> <before>": the numbers
// are the last words, so that a stock named by a template ("Avery 5196")
// may hold blanks.
std::optional<SheetInHand> hand_of(std::string_view text)
{
    std::array<std::string_view, 6> numbers;
    // Cut from the right: "Avery 5196 2 3 4 1 1 0" yields 0, 1, 1, 4, 3 and 2 in turn and leaves
    // "Avery 5196" as the stock.
    for (std::size_t i = numbers.size(); i-- > 0;) {
        const auto blank = text.rfind(' ');
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        numbers[i] = text.substr(blank + 1);
        text = text.substr(0, blank);
    }
    const auto sheet = count_of(numbers[0], 1);
    const auto place = count_of(numbers[1], 1);
    const auto labels = count_of(numbers[2], 0);
    const auto first_sheet = count_of(numbers[3], 1);
    const auto first_place = count_of(numbers[4], 1);
    const auto before = count_of(numbers[5], 0);
    if (text.empty() || !sheet || !place || !labels || !first_sheet || !first_place || !before) {
        return std::nullopt;
    }
    return SheetInHand{std::string(text), *sheet, *place, *labels, *first_sheet, *first_place, *before};
}

}  // namespace

std::string data_header(std::size_t count)
{
    return "D " + std::to_string(count) + "\n";
}

std::string failed_reply(std::string_view problem)
{
    return one_line("fail ", problem);
}

std::string fault_reply(machine::DeviceFault fault, std::string_view problem)
{
    for (const auto& [known, name] : fault_names) {
        if (known == fault) {
            return one_line("fault " + std::string(name) + " ", problem);
        }
    }
    // A fault missing from the table loses its kind: it goes out as a plain failure, which
    // read_reply gives back as a write fault.
    return failed_reply(problem);
}

std::string sheet_reply(std::string_view note)
{
    return one_line("sheet ", note);
}

std::string unsent_reply(std::string_view note)
{
    return one_line("unsent ", note);
}

std::string in_hand_reply(const SheetInHand& hand)
{
    // The order of the numbers must match the one hand_of reads.
    return one_line("hand ", hand.stock + " " + std::to_string(hand.sheet) + " " + std::to_string(hand.place) + " " +
                                 std::to_string(hand.labels) + " " + std::to_string(hand.first_sheet) + " " +
                                 std::to_string(hand.first_place) + " " + std::to_string(hand.labels_before));
}

namespace {

// A reply of the kind, with the problem and fault it carries.
Reply reply_of(Reply::Kind kind, std::string problem = {},
               machine::DeviceFault fault = machine::DeviceFault::write_fault)
{
    Reply reply;
    reply.kind = kind;
    reply.problem = std::move(problem);
    reply.fault = fault;
    return reply;
}

}  // namespace

std::string note_reply(std::string_view note)
{
    return one_line("note ", note);
}

Reply read_reply(std::string_view line)
{
    if (line.starts_with("hand ")) {
        if (auto hand = hand_of(line.substr(5))) {
            Reply reply = reply_of(Reply::Kind::in_hand);
            reply.hand = std::move(*hand);
            return reply;
        }
        return reply_of(Reply::Kind::garbled);
    }
    // ReplyReader passes lines without their line end, so the constant is compared without its
    // last byte.
    if (line == done_reply.substr(0, done_reply.size() - 1)) {
        return reply_of(Reply::Kind::done);
    }
    if (line == busy_reply.substr(0, busy_reply.size() - 1)) {
        return reply_of(Reply::Kind::busy);
    }
    if (line.starts_with("fail ")) {
        return reply_of(Reply::Kind::failed, std::string(line.substr(5)));
    }
    if (line.starts_with("sheet ")) {
        return reply_of(Reply::Kind::sheet_sent, std::string(line.substr(6)));
    }
    if (line.starts_with("unsent ")) {
        return reply_of(Reply::Kind::sheet_unsent, std::string(line.substr(7)));
    }
    if (line.starts_with("note ")) {
        return reply_of(Reply::Kind::label_note, std::string(line.substr(5)));
    }
    if (line.starts_with("fault ")) {
        const auto rest = line.substr(6);
        const auto blank = rest.find(' ');
        // With no blank, this is all the rest, and the test in the loop refuses it: "fault
        // disk-full" is garbled, "fault disk-full x" is a disk-full fault with the problem "x".
        const auto name = rest.substr(0, blank);
        for (const auto& [fault, known] : fault_names) {
            if (known == name && blank != std::string_view::npos) {
                return reply_of(Reply::Kind::failed, std::string(rest.substr(blank + 1)), fault);
            }
        }
    }
    return reply_of(Reply::Kind::garbled);
}

void ReplyReader::take(std::string_view bytes)
{
    if (!overlong_) {
        pending_.append(bytes);
    }
}

std::optional<Reply> ReplyReader::next()
{
    if (overlong_) {
        return reply_of(Reply::Kind::overlong);
    }
    // Starts where the last search stopped, so a line that comes in many pieces is not searched
    // from its front each time.
    const auto line_end = pending_.find('\n', searched_);
    // A line end too far along counts as none; as the bytes held then reach the limit, the line is
    // overlong.
    if (line_end == std::string::npos || line_end >= longest_reply) {
        searched_ = pending_.size();
        if (searched_ < longest_reply) {
            return std::nullopt;
        }
        // Stays set: from here each call answers overlong, and take drops what arrives.
        overlong_ = true;
        pending_.clear();
        searched_ = 0;
        return reply_of(Reply::Kind::overlong);
    }
    auto reply = read_reply(std::string_view(pending_).substr(0, line_end));
    pending_.erase(0, line_end + 1);
    // What is left may hold another whole line, so the next search begins at the front.
    searched_ = 0;
    return reply;
}

bool FrameReader::take(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty() && !garbled_) {
        if (data_left_ > 0) {
            // Data may reach the handler in pieces: if three bytes are announced and two are here,
            // those two go on and one stays due from the next call.
            const std::size_t count = std::min(data_left_, bytes.size());
            handlers_.data(bytes.first(count));
            data_left_ -= count;
            bytes = bytes.subspan(count);
            continue;
        }
        // One bad header ends the reading for good, as nothing after it can be told apart as data
        // or header.
        garbled_ = !take_header_byte(bytes.front());
        bytes = bytes.subspan(1);
    }
    return !garbled_;
}

bool FrameReader::take_header_byte(std::uint8_t byte)
{
    if (byte != '\n') {
        header_ += static_cast<char>(byte);
        // Refused at the 25th byte without a line end, so a stream that never sends one cannot
        // make the header grow on.
        return header_.size() <= longest_header;
    }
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
    // An empty count, a minus sign, anything after the digits or a number beyond size_t is
    // refused.
    if (problem != std::errc{} || end != last || first == last) {
        return false;
    }
    // After a count of 0 the next byte is read as a header again.
    data_left_ = count;
    return true;
}

}  // namespace host::drawing_protocol
