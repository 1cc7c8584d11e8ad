/*
 * Walks the table of needs in order and words the refusal from the first one that `has` denies, so
 * any later gaps go unreported.
 */
#include "host/terminal/terminal_needs.hpp"

namespace host {

std::optional<std::string> missing_terminal_need(std::string_view type,
                                                 const std::function<bool(std::string_view)>& has)
{
    for (const TerminalNeed& need : terminal_needs) {
        if (!has(need.capability)) {
            return "terminal '" + std::string(type) + "' cannot " + std::string(need.use) + " (no " +
                   std::string(need.capability) + " capability)";
        }
    }
    return std::nullopt;
}

}  // namespace host
