#include "box/disk_record.hpp"

#include <array>

namespace box {
namespace {

struct OutcomeName {
    Outcome outcome;
    std::string_view name;
};

constexpr std::array outcome_names{
    OutcomeName{Outcome::labelled, "labelled"},
    OutcomeName{Outcome::skipped, "skipped"},
    OutcomeName{Outcome::error, "error"},
    OutcomeName{Outcome::added, "added"},
};

}  // namespace

std::string_view outcome_name(Outcome outcome)
{
    for (const auto& entry : outcome_names) {
        if (entry.outcome == outcome) {
            return entry.name;
        }
    }
    return {};
}

std::optional<Outcome> outcome_named(std::string_view name)
{
    for (const auto& entry : outcome_names) {
        if (entry.name == name) {
            return entry.outcome;
        }
    }
    return std::nullopt;
}

}  // namespace box
