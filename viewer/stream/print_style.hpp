// The print modes that shape a character: what the head does with it
// (strikes, pitch) and where in the line it goes.
#pragma once

namespace viewer {

enum class Script { normal, superscript, subscript };

struct PrintStyle {
    bool emphasised = false;     // each dot column struck twice, 1/120 inch apart
    bool double_strike = false;  // the line struck twice, 1/216 inch apart
    bool condensed = false;      // 17.1 characters per inch instead of 10
    bool near_letter_quality = false;
    Script script = Script::normal;

    bool operator==(const PrintStyle&) const = default;
};

}  // namespace viewer
