// Label sheets kept by the drawing helper (tagscr-draw --sheets), here into
// a picture: the helper places each label, draws the run's sheets and keeps
// LABELS.NXT in its folder; the port passes on its lines about the sheets
// and its faults.
#include "machine/printer/sheet_helper_port.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/kit/label_streams.hpp"
#include "tests/kit/tmux_session.hpp"
#include "tests/machine/printer/printer_test_folder.hpp"

namespace {

using machine::DeviceFault;
using printer_test::file_text;
using test_kit::Disk;
using viewer::CommandSet;

// The time-out of the ports that the fixture makes. The test of the silent helper builds its own
// port with one second.
constexpr auto time_out = std::chrono::seconds(30);

using printer_test::built_drawing_helper;
using printer_test::print_label;

// The label stream for a disk of this name, in the Epson command set. The names differ so that
// each label can be told apart in the text of the finished PDF.
std::string disk_35(const std::string& name)
{
    return test_kit::label_35(CommandSet::epson, Disk{.name = name});
}

// Each test has a folder of its own, which is handed to the port: sheets.pdf and LABELS.NXT are
// looked for there. The port also gets the address of `notes`, so it must be gone before the
// fixture is.
class SheetHelperTest : public ::testing::Test {
protected:
    std::unique_ptr<machine::SheetHelperPort> port(std::vector<std::string> arguments,
                                                   machine::HelperLookup helper = built_drawing_helper)
    {
        return std::make_unique<machine::SheetHelperPort>(std::move(arguments), folder.path(), time_out, &notes,
                                                          std::move(helper));
    }

    // Gives pdfinfo's line as it stands, with its column of blanks and its line feed, which is why
    // the expected texts hold them too.
    [[nodiscard]] std::string pages() const
    {
        return test_kit::shell_output("pdfinfo '" + (folder / "sheets.pdf").string() + "' | grep Pages:");
    }

    printer_test::TestFolder folder;
    machine::SheetNotes notes;
};

TEST_F(SheetHelperTest, APictureOnSheetsShowsEachSheetOfTheRunAndTheNextRunGoesOn)
{
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    }
    // A sheet of letter-35 has nine places. Starting at place 8 leaves two, so FIRST and SECOND
    // fill sheet 1 and THIRD opens sheet 2.
    const std::vector<std::string> arguments{"--kind", "auto", "--sheets", "--stock", "letter-35",
                                             "--start", "8", "-", "-o", "sheets.pdf"};
    {
        const auto printer = port(arguments);
        ASSERT_EQ(print_label(*printer, disk_35("FIRST")), DeviceFault::none) << printer->fault_detail();
        EXPECT_EQ(pages(), "Pages:           1\n") << "drawn after the first label";
        ASSERT_EQ(print_label(*printer, disk_35("SECOND")), DeviceFault::none);
        EXPECT_EQ(notes.sent, std::vector<std::string>{"sheet 1 of letter-35: places 8-9 to sheets.pdf"})
            << "the full sheet is told at once";
        ASSERT_EQ(print_label(*printer, disk_35("THIRD")), DeviceFault::none);
        EXPECT_EQ(pages(), "Pages:           2\n");
    }
    // The line about a sheet that is only partly filled comes when the port is destroyed, so the
    // block above must end first. THIRD took place 1 of sheet 2, and place 2 is where the next run
    // begins.
    EXPECT_EQ(notes.sent.back(), "sheet 2 of letter-35: place 1 to sheets.pdf");
    EXPECT_EQ(file_text(folder / "LABELS.NXT"), "\"letter-35\",\"2\",\"2\"\r\n");
    const auto text = test_kit::shell_output("pdftotext -layout '" + (folder / "sheets.pdf").string() + "' -");
    EXPECT_LT(text.find("SECOND"), text.find("THIRD"));

    // Without --start the next run goes on where LABELS.NXT says.
    notes = {};
    {
        const auto printer = port({"--kind", "auto", "--sheets", "--stock", "letter-35", "-", "-o", "sheets.pdf"});
        ASSERT_EQ(print_label(*printer, disk_35("FOURTH")), DeviceFault::none);
    }
    EXPECT_EQ(notes.sent, std::vector<std::string>{"sheet 2 of letter-35: place 2 to sheets.pdf"});
}

TEST_F(SheetHelperTest, AHelperThatIsMissingOrFailsIsAFaultWithItsDetail)
{
    // The lookup finds no helper. Making the port still succeeds, and the fault comes with the
    // first label.
    const auto missing = port({"--sheets"}, [] { return std::optional<std::filesystem::path>(); });
    EXPECT_EQ(print_label(*missing, disk_35("X")), DeviceFault::unknown_unit);
    EXPECT_EQ(missing->fault_detail(), "no tagscr-draw beside the program or on the PATH");

    // A picture that cannot be written: the helper answers with the fault.
    std::filesystem::create_directory(folder / "taken.pdf");
    // A folder already bears the name taken.pdf, so no picture can be written there, not even by
    // root.
    const auto refused = port({"--kind", "auto", "--sheets", "--stock", "letter-35", "-", "-o", "taken.pdf"});
    EXPECT_EQ(print_label(*refused, disk_35("X")), DeviceFault::write_fault);
    EXPECT_NE(refused->fault_detail().find("taken.pdf"), std::string::npos) << refused->fault_detail();
}

TEST_F(SheetHelperTest, AHelperSilentAtTheEndOfTheRunIsStoppedWithinOneTimeOut)
{
    // It answers for the label at once, then takes nothing and says nothing.
    const auto helper = folder / "helper";
    // The script answers without reading its input. With exec the sleep takes the place of the
    // shell, so stopping the helper's process ends the sleep itself and leaves no child behind.
    std::ofstream(helper) << "#!/bin/sh\necho ok\nexec sleep 60\n";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    // The clock is read for the return value before the local printer is destroyed, so the time
    // measured afterwards is that of the destructor, without the printing of the label.
    const auto the_end = [&] {
        const auto printer = std::make_unique<machine::SheetHelperPort>(
            std::vector<std::string>{"--sheets"}, folder.path(), std::chrono::seconds(1), &notes,
            [&] { return std::optional(helper); });
        EXPECT_EQ(print_label(*printer, disk_35("ONLY")), DeviceFault::none) << printer->fault_detail();
        return std::chrono::steady_clock::now();
    }();
    const auto taken = std::chrono::steady_clock::now() - the_end;
    // The time-out is one second and 600 ms are slack. Waiting for two time-outs in a row would
    // take two seconds and fail.
    EXPECT_LT(taken, std::chrono::milliseconds(1600))
        << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms";
}

}  // namespace
