// Feeds arbitrary argument lists to the command-line parser, which reads
// them with getopt_long: the bytes are split at zero bytes into arguments,
// as argv holds them. Any crash or sanitizer report is a fault, and so is a
// broken promise of the parser: an error that is not one line of printable
// text, or wiring that the same options written out again do not give back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "programs/command_line.hpp"

namespace {

std::vector<std::string> split_at_zero_bytes(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return {};
    }
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    return words;
}

std::variant<programs::CommandLine, programs::CommandLineError> parse(const std::vector<std::string>& words)
{
    const std::vector<std::string_view> args(words.begin(), words.end());
    return programs::parse_command_line(args);
}

bool is_one_printable_line(std::string_view message)
{
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            return false;
        }
    }
    return !message.empty();
}

// The options that give `line` when parsed.
std::vector<std::string> written_out(const programs::CommandLine& line)
{
    std::vector<std::string> words;
    // A drive's further images follow its value as words of their own.
    if (!line.wiring.drive_a.empty()) {
        words.push_back("--drive-a=" + line.wiring.drive_a.front());
        words.insert(words.end(), line.wiring.drive_a.begin() + 1, line.wiring.drive_a.end());
    }
    if (!line.wiring.drive_b.empty()) {
        words.push_back("--drive-b");
        words.insert(words.end(), line.wiring.drive_b.begin(), line.wiring.drive_b.end());
    }
    words.push_back("--printer=" + line.wiring.printer);
    if (line.wiring.stock) {
        words.push_back("--stock=" + *line.wiring.stock);
    }
    if (line.wiring.start) {
        words.push_back("--start");
        words.push_back(std::to_string(*line.wiring.start));
    }
    if (line.wiring.keep) {
        words.push_back("--keep=" + *line.wiring.keep);
    }
    if (line.action == programs::Action::help) {
        words.emplace_back("--help");
    } else if (line.action == programs::Action::version) {
        words.emplace_back("--version");
    }
    return words;
}

bool same(const programs::CommandLine& a, const programs::CommandLine& b)
{
    return a.action == b.action && a.wiring.drive_a == b.wiring.drive_a && a.wiring.drive_b == b.wiring.drive_b &&
           a.wiring.printer == b.wiring.printer && a.wiring.stock == b.wiring.stock &&
           a.wiring.start == b.wiring.start && a.wiring.keep == b.wiring.keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = parse(split_at_zero_bytes(data, size));
    if (const auto* error = std::get_if<programs::CommandLineError>(&parsed)) {
        if (!is_one_printable_line(error->message)) {
            __builtin_trap();
        }
        return 0;
    }
    const auto& line = std::get<programs::CommandLine>(parsed);
    const auto again = parse(written_out(line));
    const auto* line_again = std::get_if<programs::CommandLine>(&again);
    if (line_again == nullptr || !same(line, *line_again)) {
        __builtin_trap();
    }
    return 0;
}
