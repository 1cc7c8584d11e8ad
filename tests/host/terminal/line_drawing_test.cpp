/*
 * Checks the mapping from code page 437 frame bytes to VT100 line-drawing letters. Both frames
 * share six letters, so 201 and 218 each give 'l'; a byte outside the frames gives no letter.
 */
#include "host/terminal/line_drawing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

TEST(LineDrawing, FramesKeepTheirShapeWithoutUnicode)
{
    struct Case {
        std::uint8_t byte;
        std::optional<char> letter;
    };
    const std::array cases{
        // the double frame, then the single one, then bytes with no such shape
        Case{201, 'l'}, Case{205, 'q'}, Case{187, 'k'},          Case{186, 'x'},           Case{200, 'm'},
        Case{188, 'j'}, Case{218, 'l'}, Case{196, 'q'},          Case{191, 'k'},           Case{179, 'x'},
        Case{192, 'm'}, Case{217, 'j'}, Case{'A', std::nullopt}, Case{0x82, std::nullopt}, Case{0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cast so that a failure prints the number, not a raw character.
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(host::line_drawing_letter(c.byte), c.letter);
    }
}

}  // namespace
