/*
 * Copies the capability strings byte by byte into one result, skipping well-formed delay marks and
 * keeping text that merely resembles one.
 */
#include "host/terminal/restore_sequence.hpp"

#include <string_view>

namespace host {
namespace {

constexpr std::string_view delay_start = "$<";
constexpr std::string_view delay_characters = "0123456789.*/";

// Length of a delay "$<...>" at the start of `text`, or 0 when none starts there.
std::size_t delay_length(std::string_view text)
{
    if (!text.starts_with(delay_start)) {
        return 0;
    }
    const std::size_t end = text.find('>', delay_start.size());
    if (end == std::string_view::npos) {
        return 0;
    }
    const std::string_view inside = text.substr(delay_start.size(), end - delay_start.size());
    // An empty or odd inside, as in "$<>" or "$<5ms>", makes it ordinary text that gets copied.
    if (inside.empty() || inside.find_first_not_of(delay_characters) != std::string_view::npos) {
        return 0;
    }
    // For "$<5>" `end` is 3, so the length is 4.
    return end + 1;
}

void append_without_delays(std::string& bytes, const char* capability)
{
    // A string_view must not be built from a null pointer; an absent capability adds nothing.
    if (capability == nullptr) {
        return;
    }
    std::string_view rest = capability;
    while (!rest.empty()) {
        const std::size_t delay = delay_length(rest);
        if (delay > 0) {
            rest.remove_prefix(delay);
        } else {
            // Moving on by one byte finds a delay anywhere in the string.
            bytes.push_back(rest.front());
            rest.remove_prefix(1);
        }
    }
}

}  // namespace

std::string terminal_restore_bytes(const RestoreCapabilities& capabilities)
{
    std::string bytes;
    append_without_delays(bytes, capabilities.exit_attribute_mode);
    append_without_delays(bytes, capabilities.cursor_normal);
    append_without_delays(bytes, capabilities.keypad_local);
    append_without_delays(bytes, capabilities.saved_title);
    append_without_delays(bytes, capabilities.exit_ca_mode);
    // An empty but non-null string adds no line end.
    if (capabilities.exit_ca_mode == nullptr) {
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace host
