/*
 * Checks that host::job_title turns code page 437 bytes into UTF-8, puts a question mark for
 * control characters and keeps the title within 255 bytes.
 */
#include "host/printer/job_title.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JobTitle, CodePage437BecomesPrintableUtf8)
{
    // The literals are split because a hex escape runs on through following hex digits, and B and
    // E are such digits.
    const struct {
        std::string name;
        std::string title;
    } cases[] = {
        {"MY DISK (tagscr21)", "MY DISK (tagscr21)"},
        {"\x81"
         "BER \x9a"
         "BER",
         "\u00fc"
         "BER \u00dc"
         "BER"},
        {"\xdb\xb0\xc9\xcd\xbb", "\u2588\u2591\u2554\u2550\u2557"},
        {"\xe1\xe0\xff", "\u00df\u03b1\u00a0"},
        {std::string("A\0B", 3) + "\x07\x1b[2J\x7f", "A?B??[2J?"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::job_title(c.name), c.title) << c.name;
    }
}

// An IPP name holds at most 255 bytes; a longer title is cut between
// characters.
TEST(JobTitle, ALongTitleIsCutBetweenCharacters)
{
    EXPECT_EQ(host::job_title(std::string(300, 'A')), std::string(255, 'A'));
    const std::string boxes = host::job_title(std::string(100, '\xdb'));  // three bytes each
    EXPECT_EQ(boxes.size(), 255U);
    // A and 84 boxes make 1 + 84 * 3 = 253 bytes; an 85th box would make 256.
    const std::string cut = host::job_title("A" + std::string(100, '\xdb'));
    EXPECT_EQ(cut.size(), 253U) << "the character that would pass 255 bytes is left out";
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2588");
}

}  // namespace
