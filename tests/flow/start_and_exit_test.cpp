/*
 * Follows both programs from the title screen through the sort choice and the label-or-exit prompt
 * to the closing screen. Each test runs once per program, with is_21() choosing the expected text
 * where the two differ. A script answers the screens in order: ENTER at the title, a sort letter
 * with ENTER, then a single key to exit or label. Where the keys run out, the run stays on that
 * screen and go() returns for the checks.
 */
#include <gtest/gtest.h>

#include "tests/kit/program_run.hpp"

namespace {

using test_kit::ProgramRun;

// Any name but "tagscr21" gives the other profile, so a misspelt parameter would still run.
const record::Profile& profile_named(std::string_view name)
{
    return name == "tagscr21" ? programs::tagscr21_profile() : programs::tagscrsl_profile();
}

class BothPrograms : public ::testing::TestWithParam<std::string_view> {
protected:
    ProgramRun p{profile_named(GetParam())};
    bool is_21() const { return GetParam() == "tagscr21"; }
};

TEST_P(BothPrograms, TitleBannerAndFirstScreen)
{
    p.go();
    const std::string inside(40, ' ');
    EXPECT_EQ(p.text_at(5, 19, 60), "\xC9" + std::string(40, '\xCD') + "\xBB");
    for (int row = 6; row <= 14; ++row) {
        EXPECT_EQ(p.text_at(row, 19, 19), "\xBA") << row;
        EXPECT_EQ(p.text_at(row, 60, 60), "\xBA") << row;
    }
    EXPECT_EQ(p.text_at(6, 20, 59), inside);
    EXPECT_EQ(p.text_at(7, 32, 46), "DISK TAGSCRIBER");
    EXPECT_EQ(p.text_at(8, 38, 41), is_21() ? "2.01" : "2.SL");
    EXPECT_EQ(p.text_at(10, 30, 48).size(), 19u);
    EXPECT_NE(p.text_at(10, 30, 30), " ");
    EXPECT_EQ(p.text_at(15, 19, 60), "\xC8" + std::string(40, '\xCD') + "\xBC");
    EXPECT_EQ(p.text_at(20, 28, 54), "Press <ENTER> to continue  ");
    EXPECT_EQ(p.text_at(23, 25, 55), "Press <S> Key for Setup Routine");
    EXPECT_EQ(p.row(16), std::string(80, ' '));
    EXPECT_FALSE(p.con.screen().cursor.visible);
    // Attribute 0x07 is foreground 7 on background 0, the same pair the sort test finds saved.
    EXPECT_EQ(p.attribute_at(7, 32), 0x07);
}

TEST_P(BothPrograms, FirstScreenRefusesOtherKeysWithABeep)
{
    p.terminal.type("x ");
    // An extended key is a zero byte and a scan code. The length 2 is needed, as a plain C string
    // would end at the zero.
    p.terminal.press(std::string("\0\x3b", 2));  // F1
    p.terminal.idle();
    p.go();
    // x, space and F1 beep once each; the two bytes of F1 count as one key.
    EXPECT_EQ(p.terminal.beeps, 3);
    EXPECT_EQ(p.text_at(7, 32, 46), "DISK TAGSCRIBER");
}

TEST_P(BothPrograms, SortChoiceScreen)
{
    p.terminal.type(test_kit::enter);
    p.go();
    EXPECT_EQ(p.text_at(2, 23, 53), "FOR THIS RUN OF DISK TAGSCRIBER");
    EXPECT_EQ(p.text_at(3, 23, 53), is_21() ? std::string(31, '-') : std::string(31, ' '));
    EXPECT_EQ(p.row(5).substr(0, 51), "To sort the directory list by file Name, enter <N> ");
    EXPECT_EQ(p.row(7).substr(0, 51), "                 Or to sort by file eXtension, <X> ");
    EXPECT_EQ(p.row(9).substr(0, 52), "                                 Or Don't sort <D>: ");
    EXPECT_EQ(p.con.screen().cursor.row, 9);
    // The prompt takes 52 columns, so the answer starts in column 53.
    EXPECT_EQ(p.con.screen().cursor.column, 53);
    EXPECT_FALSE(p.con.screen().cursor.visible) << "ENTER leaves the cursor hidden";
}

TEST_P(BothPrograms, SortAnswersOutsideTheSixLettersBeepAndRedraw)
{
    p.terminal.type("\rNX\rY\r\r");
    p.go();
    // NX, Y and the empty answer are each refused, and none of them reaches sort_order.
    EXPECT_EQ(p.terminal.beeps, 3);
    EXPECT_EQ(p.row(9).substr(0, 53), "                                 Or Don't sort <D>:  ");
    EXPECT_TRUE(p.run.sort_order.empty());
}

TEST_P(BothPrograms, SortAnswerIsKeptAsTypedAndColoursAreCaptured)
{
    p.terminal.type("\r d \r");
    p.go();
    // The blanks around the letter are dropped, but its case is kept.
    EXPECT_EQ(p.run.sort_order, "d");
    EXPECT_EQ(p.run.saved_foreground, 7);
    EXPECT_EQ(p.run.saved_background, 0);
    EXPECT_EQ(p.con.screen().border, 0);
}

TEST_P(BothPrograms, LabelOrExitPrompt)
{
    p.terminal.type("\rN\rq");
    p.terminal.press(std::string("\0\x48", 2));
    p.go();
    // One beep for q and one for the cursor-up key; neither needs ENTER to be refused.
    EXPECT_EQ(p.terminal.beeps, 2);
    EXPECT_EQ(p.row(15).substr(0, 57), "        Press <E> to Exit or <ENTER> to label a disk:    ");
    EXPECT_EQ(p.con.screen().cursor.row, 16);
    EXPECT_FALSE(p.con.screen().cursor.visible);
}

TEST_P(BothPrograms, ExitScreenThanksAndEnds)
{
    p.terminal.type("\rN\re");
    ASSERT_TRUE(p.go());
    const int thanks_row = is_21() ? 9 : 8;
    EXPECT_EQ(p.text_at(thanks_row, 27, 56), "THANKS FOR USING THIS PROGRAM.");
    EXPECT_EQ(p.text_at(14, 34, 46), "Tagscribe Co.");
    EXPECT_EQ(p.text_at(15, 32, 48), "12 Harbour Street");
    EXPECT_EQ(p.text_at(16, 28, 53).size(), 26u);
    if (is_21()) {
        EXPECT_NE(p.text_at(11, 16, 16), " ");
        EXPECT_NE(p.text_at(12, 63, 63), " ");
        EXPECT_EQ(p.text_at(12, 64, 64), " ");
    } else {
        EXPECT_NE(p.text_at(10, 31, 31), " ");
        EXPECT_NE(p.text_at(11, 70, 70), " ");
        EXPECT_NE(p.text_at(12, 68, 68), " ");
        EXPECT_EQ(p.text_at(12, 69, 69), " ");
    }
    EXPECT_EQ(p.clock.paused, std::chrono::seconds(2));
}

// These strings must match those compared in profile_named and is_21; they also become the test
// name endings, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, BothPrograms, ::testing::Values("tagscr21", "tagscrsl"),
                         [](const auto& test_info) { return std::string(test_info.param); });

}  // namespace
