// Reads back how far a byte stream moves the paper of a printer that follows
// the Epson ESC/P command set, in 1/72 inch: every LF feeds the line spacing
// in force; ESC 0 sets 9/72, ESC 2 12/72, ESC A n n/72, ESC @ resets to
// 12/72. The other commands the labels use are skipped with their parameter.
#pragma once

#include <string_view>

namespace label_testing {

inline int epson_paper_feed(std::string_view bytes, int spacing = 12)
{
    constexpr char esc = '\x1b';
    int fed = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') {
            fed += spacing;
            continue;
        }
        if (bytes[at] != esc || at + 1 >= bytes.size()) {
            continue;
        }
        const char command = bytes[++at];
        const auto parameter = [&] { return at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++at]) : 0; };
        switch (command) {
        case '0': spacing = 9; break;
        case '2': spacing = 12; break;
        case '@': spacing = 12; break;
        case 'A': spacing = parameter(); break;
        case 'x':
        case 'S': parameter(); break;
        default: break;  // E, F, G, H, T: no parameter
        }
    }
    return fed;
}

}  // namespace label_testing
