#include "host/terminal/terminfo_lookup.hpp"

#include <curses.h>
#include <term.h>

#include <cstdint>

#include "host/terminal/terminal_needs.hpp"

namespace host {
namespace {

// setupterm's report of a type it could not set up.
constexpr int database_missing = -1;

bool has_string(std::string_view name)
{
    const std::string capability(name);
    const char* value = tigetstr(capability.c_str());
    // terminfo's own mark of a capability that is no string: (char*)-1.
    const auto* absent =
        reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1));  // NOLINT(performance-no-int-to-ptr)
    return value != nullptr && value != absent;
}

}  // namespace

std::optional<std::string> terminfo_refusal(std::string_view type, int fd)
{
    if (type.empty()) {
        return "the terminal type is not set (TERM)";
    }
    const std::string name(type);
    int status = 0;
    if (setupterm(name.c_str(), fd, &status) != OK) {
        return status == database_missing ? std::string("the terminfo database cannot be found")
                                          : "terminal '" + name + "' is not in the terminfo database";
    }
    TERMINAL* description = cur_term;
    std::optional<std::string> refusal = missing_terminal_need(type, has_string);
    del_curterm(description);
    return refusal;
}

}  // namespace host
