/*
 * Turns queue facts, request statuses and job states into device faults by plain comparisons,
 * keeping no state between calls. Queue trouble is settled by the accepting flag first, then by
 * the reason table, whose keywords are looked for one after another in the comma-separated state
 * reasons.
 */
#include "host/printer/cups_faults.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace host {
namespace {

constexpr std::string_view raw_make_and_model = "Local Raw Printer";

struct ReasonFault {
    std::string_view keyword;
    machine::DeviceFault fault;
};

// In the order they are looked for: paper first, as it is what the operator
// must fetch.
constexpr std::array reason_faults{
    ReasonFault{"media-empty", machine::DeviceFault::out_of_paper},
    ReasonFault{"media-needed", machine::DeviceFault::out_of_paper},
    ReasonFault{"offline", machine::DeviceFault::printer_not_ready},
    ReasonFault{"paused", machine::DeviceFault::printer_not_ready},
    ReasonFault{"stopped", machine::DeviceFault::printer_not_ready},
};

constexpr std::array severity_endings{std::string_view("-error"), std::string_view("-warning"),
                                      std::string_view("-report")};

// Removes one ending at most: "media-empty-warning" gives "media-empty", while "paused" comes back
// unchanged.
std::string_view without_severity(std::string_view keyword)
{
    for (const auto ending : severity_endings) {
        if (keyword.ends_with(ending)) {
            return keyword.substr(0, keyword.size() - ending.size());
        }
    }
    return keyword;
}

// Compares whole keywords, not parts of them. For "offline-report,paused" and a wanted "paused",
// the first piece strips to "offline" and fails, then the remainder "paused" matches.
bool has_reason(std::string_view reasons, std::string_view wanted)
{
    while (!reasons.empty()) {
        const auto comma = reasons.find(',');
        if (without_severity(reasons.substr(0, comma)) == wanted) {
            return true;
        }
        // After the last keyword there is no comma, and the empty view ends the loop.
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    }
    return false;
}

bool starts_with_folded(std::string_view text, std::string_view prefix)
{
    // The size test must come first, because std::equal reads as many characters of `text` as
    // `prefix` has. The casts keep negative char values out of std::tolower, where they are
    // undefined.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool is_raw_queue(const QueueFacts& facts)
{
    return facts.make_and_model == raw_make_and_model;
}

QueueTrouble trouble_of_queue(const QueueFacts& facts)
{
    if (!facts.accepting) {
        return {machine::DeviceFault::write_fault, "not accepting jobs"};
    }
    // The table's order decides, not the queue's: "paused,media-empty" is reported as out of
    // paper.
    for (const auto& [keyword, fault] : reason_faults) {
        if (has_reason(facts.state_reasons, keyword)) {
            return {fault, std::string(keyword)};
        }
    }
    return {};
}

machine::DeviceFault fault_of_status(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return machine::DeviceFault::unknown_unit;
    default: return machine::DeviceFault::write_fault;
    }
}

machine::DeviceFault fault_of_job_state(ipp_jstate_t state)
{
    return state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED ? machine::DeviceFault::write_fault
                                                                       : machine::DeviceFault::none;
}

bool media_is_a4(std::string_view media)
{
    // The bare name needs its length test, or "A4Small" would pass too; "A4.Borderless" passes by
    // the dot.
    return starts_with_folded(media, "iso_a4_") || (media.size() == 2 && starts_with_folded(media, "a4")) ||
           starts_with_folded(media, "a4.");
}

}  // namespace host
