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

struct ScopeName {
    TreeScope scope;
    std::string_view name;
};

constexpr std::array scope_names{
    ScopeName{TreeScope::none, ""},
    ScopeName{TreeScope::root, "root"},
    ScopeName{TreeScope::whole, "whole"},
};

}  // namespace

std::string_view tree_scope_name(TreeScope scope)
{
    for (const auto& entry : scope_names) {
        if (entry.scope == scope) {
            return entry.name;
        }
    }
    return {};
}

std::optional<TreeScope> tree_scope_named(std::string_view name)
{
    for (const auto& entry : scope_names) {
        if (entry.name == name) {
            return entry.scope;
        }
    }
    return std::nullopt;
}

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
