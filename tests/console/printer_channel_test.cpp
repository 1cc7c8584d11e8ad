/*
 * Sends text to an in-memory printer and checks both the bytes that went out and the column the
 * console keeps count of. That column lasts from call to call and decides where line ends are put
 * in.
 */
#include <gtest/gtest.h>

#include "console/run_error.hpp"
#include "tests/kit/memory_machine.hpp"

namespace {

class PrinterChannel : public ::testing::Test {
protected:
    test_kit::MemoryMachine m;
    console::Console& con = m.con;
};

TEST_F(PrinterChannel, PrintableBytesOfEscapeSequencesCount)
{
    // ESC itself takes no column, but the "x" and "1" after it do, so the count is 2.
    con.printer_text("\x1bx1");
    EXPECT_EQ(con.printer_column(), 2);
    con.printer_text(
        "\x1b"
        "A\x05\x0f\x12\x18");
    EXPECT_EQ(con.printer_column(), 3);
    con.printer_text("ab\b");
    EXPECT_EQ(con.printer_column(), 4);
    EXPECT_EQ(m.printed(),
              "\x1bx1\x1b"
              "A\x05\x0f\x12\x18"
              "ab\b");
}

TEST_F(PrinterChannel, ItemThatDoesNotFitStartsOnANewLine)
{
    con.printer_text(std::string(70, '-'));
    // 70 + 13 passes 80, so the line end goes out first and the item stays whole.
    con.printer_text("COMMAND  COM ");
    EXPECT_EQ(m.printed(), std::string(70, '-') + "\r\nCOMMAND  COM ");
    EXPECT_EQ(con.printer_column(), 13);
}

TEST_F(PrinterChannel, EveryCarriageReturnGetsALineFeed)
{
    con.printer_text("\r");
    con.printer_line("x");
    con.printer_line();
    EXPECT_EQ(m.printed(), "\r\nx\r\n\r\n");
    EXPECT_EQ(con.printer_column(), 0);
}

TEST_F(PrinterChannel, EightiethColumnEndsTheLineAtOnce)
{
    // The first CR LF comes from the full line, the second from printer_line, which leaves an
    // empty line.
    con.printer_line(std::string(80, '='));
    EXPECT_EQ(m.printed(), std::string(80, '=') + "\r\n\r\n");
}

TEST_F(PrinterChannel, ColumnCarriesOverBetweenCalls)
{
    con.printer_number(std::int32_t{-1});
    con.printer_number(362496.0);
    EXPECT_EQ(m.printed(), "-1  362496 ");
    // "-1 " takes 3 columns and " 362496 " takes 8.
    EXPECT_EQ(con.printer_column(), 11);
}

TEST_F(PrinterChannel, PortFaultRaisesItsErrorAndKeepsWhatWasSent)
{
    m.printer.fail_after = 3;
    m.printer.fault = machine::DeviceFault::printer_not_ready;
    try {
        con.printer_text("ABCDEF");
        FAIL() << "no error raised";
    } catch (const console::RunError& error) {
        EXPECT_EQ(error.number(), 24);
    }
    EXPECT_EQ(m.printed(), "ABC");
}

}  // namespace
