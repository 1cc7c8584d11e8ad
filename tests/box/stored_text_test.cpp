/*
 * Checks that arbitrary host bytes survive being turned into UTF-8 text and back, through a table
 * of inputs run both ways, and that the UTF-8 check itself refuses malformed sequences.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box/stored_text.hpp"

namespace {

TEST(StoredText, HostBytesAreKeptAsUtf8AndComeBackWhole)
{
    struct Case {
        std::string bytes;
        std::string stored;
        std::string printable;
    };
    // A backslash is escaped only where it and the text after it would read as an escape: the four
    // characters \x5c become \x5Cx5c, since left alone they would decode to a single backslash,
    // while \xg1 stays. The last row splits its literals because a hex escape takes every hex
    // digit after it, so \x9B would swallow the 1.
    const std::vector<Case> cases{
        {"box3/disk1.img", "box3/disk1.img", "box3/disk1.img"},
        {"GAMES\\DOOM\\", "GAMES\\DOOM\\", "GAMES\\DOOM\\"},
        {"\xC3\xBC\xC3\x9F \xE2\x99\xAA", "\xC3\xBC\xC3\x9F \xE2\x99\xAA", "\xC3\xBC\xC3\x9F \xE2\x99\xAA"},
        {"a_bad\xFF.img", "a_bad\\xFF.img", "a_bad\\xFF.img"},
        {"\xC3", "\\xC3", "\\xC3"},                                            // a sequence cut short
        {"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},                              // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},                // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"not \\xFF but text", "not \\x5CxFF but text", "not \\x5CxFF but text"},
        {"\\x5c", "\\x5Cx5c", "\\x5Cx5c"},
        {"\\xg1 \\x", "\\xg1 \\x", "\\xg1 \\x"},
        {"red \x1B[31m\x7F", "red \x1B[31m\x7F", "red \\x1B[31m\\x7F"},
        {"line\nfeed\t", "line\nfeed\t", "line\\x0Afeed\\x09"},
        {"\xC2\x9B"
         "1m \xC2\xA0",
         "\xC2\x9B"
         "1m \xC2\xA0",
         "\\xC2\\x9B1m \xC2\xA0"},  // C1 CSI, then a no-break space
    };
    for (const auto& c : cases) {
        const std::string stored = box::stored_text(c.bytes);
        EXPECT_EQ(stored, c.stored) << c.bytes;
        EXPECT_TRUE(box::is_utf8(stored)) << c.bytes;
        EXPECT_EQ(box::original_bytes(stored), c.bytes) << c.bytes;
        const std::string printable = box::printable_text(c.bytes);
        EXPECT_EQ(printable, c.printable) << c.bytes;
        // The printable form escapes control characters too, yet the same decoder must undo it.
        EXPECT_EQ(box::original_bytes(printable), c.bytes) << c.bytes;
    }
}

TEST(StoredText, Utf8IsToldStrictly)
{
    EXPECT_TRUE(box::is_utf8(""));
    EXPECT_TRUE(box::is_utf8("\xF0\x9F\x92\xBE floppy"));
    // F0 announces four bytes and only three follow.
    EXPECT_FALSE(box::is_utf8("\xF0\x9F\x92"));
    // Overlong: the three bytes would decode to U+002F, which the single byte 2F already encodes.
    EXPECT_FALSE(box::is_utf8("\xE0\x80\xAF"));
    EXPECT_FALSE(box::is_utf8("\xFE"));
}

}  // namespace
