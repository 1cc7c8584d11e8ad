#include "host/terminal/window_title.hpp"

#include <algorithm>
#include <array>

namespace host {
namespace {

enum class SignKind {
    xterm_flag,         // the terminfo flag XT
    status_line_start,  // tsl begins with the text
    type_family,        // TERM is the text, or the text then '-' or '.'
};

struct TitleSign {
    SignKind kind;
    std::string_view text;
};

// The signs that a terminal keeps a window title; any one will do. The
// families are the terminals whose terminfo entries say nothing of it.
constexpr std::array title_signs{
    TitleSign{SignKind::xterm_flag, ""},           TitleSign{SignKind::status_line_start, "\x1b]"},
    TitleSign{SignKind::type_family, "xterm"},     TitleSign{SignKind::type_family, "tmux"},
    TitleSign{SignKind::type_family, "screen"},    TitleSign{SignKind::type_family, "rxvt"},
    TitleSign{SignKind::type_family, "gnome"},     TitleSign{SignKind::type_family, "vte"},
    TitleSign{SignKind::type_family, "konsole"},   TitleSign{SignKind::type_family, "putty"},
    TitleSign{SignKind::type_family, "alacritty"}, TitleSign{SignKind::type_family, "kitty"},
    TitleSign{SignKind::type_family, "foot"},      TitleSign{SignKind::type_family, "st"},
};

bool in_family(std::string_view type, std::string_view family)
{
    if (!type.starts_with(family)) {
        return false;
    }
    return type.size() == family.size() || type[family.size()] == '-' || type[family.size()] == '.';
}

bool shows(const TitleSign& sign, const TerminalFacts& facts)
{
    switch (sign.kind) {
    case SignKind::xterm_flag: return facts.xterm_extensions;
    case SignKind::status_line_start: return facts.status_line.starts_with(sign.text);
    case SignKind::type_family: return in_family(facts.type, sign.text);
    }
    return false;
}

constexpr std::string_view title_start = "\x1b]2;";
constexpr char title_end = '\a';

}  // namespace

bool has_window_title(const TerminalFacts& facts)
{
    return std::any_of(title_signs.begin(), title_signs.end(),
                       [&](const TitleSign& sign) { return shows(sign, facts); });
}

std::string title_bytes(std::string_view title)
{
    std::string bytes(title_start);
    for (const char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        bytes.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    bytes.push_back(title_end);
    return bytes;
}

}  // namespace host
