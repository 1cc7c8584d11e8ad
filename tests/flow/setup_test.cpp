/*
 * Plays setup sessions from scripted keys and compares the screen, cursor, beeps and exact bytes
 * of DSET with what is expected. Keys are queued on the terminal first and go() then runs the
 * program over them, so a script that ends early leaves the screen to be examined at that prompt.
 * Checks queued with then() run between the keys before and after them. The later tests carry DSET
 * from one program to the other, or make its writing fail.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/kit/program_run.hpp"

namespace {

using test_kit::ProgramRun;

class Setup : public ::testing::Test {
protected:
    ProgramRun p{programs::tagscr21_profile()};
};

TEST_F(Setup, ScreenHeadingAndNamePrompt)
{
    p.terminal.type("S");
    p.go();
    EXPECT_TRUE(p.con.screen().cursor.visible);
    EXPECT_EQ(p.text_at(4, 24, 50), "\xC9" + std::string(25, '\xCD') + "\xBB");
    EXPECT_EQ(p.text_at(5, 24, 50), "\xBA       SETUP ROUTINE     \xBA");
    EXPECT_EQ(p.text_at(6, 24, 50), "\xC8" + std::string(25, '\xCD') + "\xBC");
    EXPECT_EQ(p.text_at(9, 17, 57), "[Be sure TAGSCRn.EXE is on default Drive]");
    EXPECT_EQ(p.row(14).substr(0, 54), "ENTER YOUR NAME: " + std::string(22, '*') + std::string(15, ' '));
    // Columns count from 1: the prompt fills 17, so the cursor stands on the first asterisk.
    EXPECT_EQ(p.con.screen().cursor.column, 18);
}

TEST_F(Setup, WritesTheSettingsFileByteForByte)
{
    // The first S answers the opening screen without ENTER; the rest are name, drive and printer,
    // each ended by ENTER.
    p.terminal.type("SSALES DEPT\ra\rE\r");
    p.go();
    const std::string expected = "\"SALES DEPT\",\"a\",\"E\"\r\n";
    EXPECT_EQ(p.file("DSET"), expected);
    // 12 for the quoted name, 3 for each quoted letter, 2 commas and CR LF make 22.
    EXPECT_EQ(expected.size(), 22u);
    EXPECT_EQ(p.text_at(2, 23, 53), "FOR THIS RUN OF DISK TAGSCRIBER") << "setup goes on to the sort choice";
}

TEST_F(Setup, EmptyNameAndNameWithCommaAreStoredBetweenQuotes)
{
    p.terminal.type("S\rb\ri\r");
    p.go();
    EXPECT_EQ(p.file("DSET"), "\"\",\"b\",\"i\"\r\n");

    ProgramRun q{programs::tagscr21_profile()};
    q.terminal.type("S SMITH, J \rA\rI\r");
    q.go();
    EXPECT_EQ(q.file("DSET"), "\" SMITH, J \",\"A\",\"I\"\r\n");
}

TEST_F(Setup, RefusedAnswersBeepAndAskAgain)
{
    // 24 characters, a double quote, then 23 characters; AB; EPSON.
    p.terminal.type("S" + std::string(24, 'n') + "\rO\"NEIL\r" + std::string(23, 'n') + "\rAB\rb\rEPSON\re\r");
    p.go();
    // One beep for each refused answer: the long name, the name with a quote, AB and EPSON.
    EXPECT_EQ(p.terminal.beeps, 4);
    EXPECT_EQ(p.file("DSET"), "\"" + std::string(23, 'n') + "\",\"b\",\"e\"\r\n");
}

TEST_F(Setup, DriveAndPrinterPromptsStartOnTheirMarkers)
{
    p.terminal.type("Sme\r");
    p.terminal.then([&] {
        EXPECT_EQ(p.row(16).substr(0, 57), "WHICH DRIVE WILL YOU USE FOR THE DISKS TO BE LABELLED ? *");
        EXPECT_EQ(p.con.screen().cursor.column, 57);
    });
    p.terminal.type("A\r");
    p.go();
    EXPECT_EQ(p.row(18).substr(0, 46), "WILL YOU USE AN  <E>PSON, or <I>BM PRINTER ? *");
    EXPECT_EQ(p.con.screen().cursor.column, 46);
}

TEST(SetupLimits, ThreePointFiveInchProgramTakesEighteenCharacters)
{
    ProgramRun p{programs::tagscrsl_profile()};
    // 19 characters are refused with a beep, 18 are taken.
    p.terminal.type("S" + std::string(19, 'n') + "\r" + std::string(18, 'n') + "\ra\re\r");
    p.go();
    EXPECT_EQ(p.terminal.beeps, 1);
    EXPECT_EQ(p.file("DSET"), "\"" + std::string(18, 'n') + "\",\"a\",\"e\"\r\n");
}

TEST(SettingsFile, WrittenByOneProgramIsReadByTheOther)
{
    ProgramRun writer{programs::tagscr21_profile()};
    writer.terminal.type("S" + std::string(23, 'w') + "\rB\ri\rN\re");
    ASSERT_TRUE(writer.go());

    ProgramRun reader{programs::tagscrsl_profile()};
    reader.files = writer.files;
    // No setup here: ENTER passes the first screen, so the settings can come only from the copied
    // file. Its 23-character name is longer than this program lets one type, yet is read whole.
    reader.terminal.type("\rD\r\r");
    reader.go();
    EXPECT_EQ(reader.run.settings.owner_name, std::string(23, 'w'));
    EXPECT_EQ(reader.run.settings.drive_letter, "B");
    EXPECT_EQ(reader.run.settings.printer_kind, "i");
}

TEST(SettingsFile, FailedWriteKeepsTheOldFileAndTheRunStillChoosesItsOrder)
{
    ProgramRun p{programs::tagscr21_profile()};
    p.put_file("DSET", "\"OLD\",\"a\",\"e\"\r\n");
    p.files.faults.commit = EROFS;
    p.terminal.type("SNEW\rb\ri\r");
    p.terminal.then([&] {
        EXPECT_EQ(p.text_at(6, 33, 47), "ERROR CONDITION");
        EXPECT_EQ(p.text_at(14, 30, 55), "TS disk is write-protected");
    });
    p.terminal.type(" ");
    // The space leaves the error screen; the fault is lifted only after the write has failed.
    p.terminal.then([&] {
        EXPECT_EQ(p.text_at(2, 23, 53), "FOR THIS RUN OF DISK TAGSCRIBER");
        p.files.faults.commit = 0;
    });
    p.terminal.type("X\r\r");
    p.go();
    EXPECT_EQ(p.run.sort_order, "X");
    EXPECT_EQ(p.run.saved_foreground, 7);
    EXPECT_EQ(p.run.settings.owner_name, "OLD") << "the old file is read, and channel 1 is free again";
    EXPECT_EQ(p.file("DSET"), "\"OLD\",\"a\",\"e\"\r\n");
}

}  // namespace
