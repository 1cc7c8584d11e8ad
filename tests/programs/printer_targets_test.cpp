// The same label through each kind of printer target of the built program:
// a file, a FIFO standing in for a printer device, a print queue command,
// and a picture drawn by the helper found beside the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <thread>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/drawing/stream_rendering.hpp"

namespace {

using test_kit::file_bytes;
using test_kit::shell_output;

// Each test gets a fresh folder, because gtest builds a new fixture object for every test and the
// TempFolder lives in it. SetUp fills the folder with a formatted disk image and a DSET, and
// label_with starts one complete run of the program there. Several runs within one test therefore
// share the disk, the DSET and whatever files the earlier runs left.
class PrinterTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no test needs its own
        // check for these tools. The shell's command -v prints nothing when it cannot find
        // mformat, which is what the empty output means.
        if (!test_kit::tmux_available() || shell_output("command -v mformat").empty()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        // Builds a 360 KB image holding seven one-byte files, then deletes the originals so that
        // only the image has them. The DSET line gives owner, drive and printer letter in the form
        // the setup screens save, which lets the runs skip setup. The doubled backslashes leave
        // \r\n for the shell's printf to turn into CR and LF.
        const std::string make = "cd '" + folder.path().string() +
                                 "' && mformat -C -i disk.img -f 360 :: && for f in A B C D E F G; do "
                                 "printf x > $f.TXT; done && mcopy -i disk.img A.TXT B.TXT C.TXT D.TXT E.TXT F.TXT "
                                 "G.TXT :: && rm ?.TXT && printf '\"ME\",\"a\",\"E\"\\r\\n' > DSET";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }

    // Labels the disk once with the printer wired to `target`.
    void label_with(const std::string& target)
    {
        const auto program = test_kit::built_program("tagscr21").string();
        // The single quotes keep a target such as |cat > queue.prn one argument; without them the
        // shell that starts the program would build the pipe itself.
        test_kit::ProgramTerminal t(program + " --drive-a disk.img --printer '" + target + "'", folder.path());
        ASSERT_TRUE(t.skip_setup());
        ASSERT_TRUE(t.choose_sort("N"));
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk("SEVEN FILES"));
        // Waiting for the exit matters to the callers, which read file.prn and queue.prn straight
        // afterwards without polling.
        t.session().keys("e");
        ASSERT_EQ(t.session().wait_for_exit(), 0);
    }

    test_kit::TempFolder folder;
};

TEST_F(PrinterTargets, FileDeviceAndQueueGetTheSameBytes)
{
    label_with("file.prn");

    const auto fifo = folder.path() / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader has to be there before the run, since opening a FIFO for writing does not succeed
    // normally until some process has it open for reading. The & inside the parentheses lets
    // std::system return at once while cat stays behind, copying until the writing end is closed.
    const std::string reader = "cd '" + folder.path().string() + "' && (cat lp0 > device.prn &)";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    label_with(fifo.string());

    label_with("|cat > queue.prn");

    const std::string from_file = file_bytes(folder.path() / "file.prn");
    // The literal is cut after \x1b wherever the next character is a hexadecimal digit. Written in
    // one piece, \x1bE or \x1b0 would be read as a single longer escape instead of ESC followed by
    // E or 0.
    EXPECT_NE(from_file.find("\x1bx1\x1b"
                             "E\x1bG\x1b"
                             "0SEVEN FILES\r\n"),
              std::string::npos);
    // The six bytes are ESC, @, CR, LF, CR, LF: the stream ends with the printer reset and two
    // line ends.
    EXPECT_EQ(from_file.substr(from_file.size() - 6), "\x1b@\r\n\r\n");
    EXPECT_EQ(file_bytes(folder.path() / "queue.prn"), from_file);
    // The background cat is not a child the test can wait for, so its file is polled until it is
    // as long as file.prn. The limit is 50 rounds of 20 ms, about one second; the comparison after
    // the loop then reports a short or different copy.
    for (int i = 0; i < 50 && file_bytes(folder.path() / "device.prn").size() < from_file.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(file_bytes(folder.path() / "device.prn"), from_file);
}

TEST_F(PrinterTargets, APictureShowsWhatTagviewDrawsFromTheKeptStream)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    label_with("labels.pdf");
    // With a picture as the target, the printer stream is kept next to it under the picture's name
    // plus .prn. That kept copy is the input for the second drawing below.
    const std::string kept = file_bytes(folder.path() / "labels.pdf.prn");
    EXPECT_NE(kept.find("\x1b"
                        "0SEVEN FILES\r\n"),
              std::string::npos);
    const std::vector<std::uint8_t> stream(kept.begin(), kept.end());
    const viewer::RenderSettings told_from_the_stream{std::nullopt, nullptr, 1};
    // The same bytes are drawn again inside the test process, and a result that converts to true
    // counts as a failure. The word comparison at the end then sets the helper's picture against
    // this one, an empty string meaning no difference.
    ASSERT_FALSE(viewer::render_stream(stream, told_from_the_stream, folder.path() / "tagview.pdf"));
    const std::string pages = test_kit::pages_as_text(folder.path() / "labels.pdf");
    EXPECT_NE(pages.find(">SEVEN<"), std::string::npos) << pages;
    EXPECT_EQ(test_kit::words_differ(folder.path() / "labels.pdf", folder.path() / "tagview.pdf"), "");
}

// A run that prints on label sheets holds them: a second run on the same
// destination and stock in the folder is refused before its first screen,
// naming the first; runs on other sheets are not, nor a run after the
// first has ended.
TEST_F(PrinterTargets, ASecondRunOnTheSameSheetIsRefusedBeforeItsFirstScreen)
{
    const auto program = test_kit::built_program("tagscr21").string();
    // The printer text goes in unquoted on purpose, so that "sheets.pdf --stock a4-525" splits
    // into a value and a further option. Error output is folded into the standard output and the
    // status is echoed last, which lets one string comparison check both the message and the exit
    // code.
    const auto run_beside = [&](const std::string& printer) {
        return shell_output("cd '" + folder.path().string() + "' && " + program + " --drive-a disk.img --printer " +
                            printer + " </dev/null 2>&1; echo status $?");
    };
    {
        test_kit::ProgramTerminal t(program + " --drive-a disk.img --printer sheets.pdf --stock letter-525",
                                    folder.path());
        ASSERT_TRUE(t.skip_setup());
        // The refusal names the process that holds the sheets, so the pid must be read while the
        // first run is still at its prompt.
        const int pid = t.session().program_pid();
        EXPECT_EQ(run_beside("sheets.pdf --stock letter-525"),
                  "tagscr21: the sheets letter-525 of sheets.pdf are in use by process " + std::to_string(pid) +
                      " in this folder\nstatus 1\n");
        // Another stock, another destination and a queue without a stock must each get past the
        // check. These runs have no terminal to work on, so nothing is asked of how they end, only
        // that "in use" is not the reason.
        for (const std::string other : {"sheets.pdf --stock a4-525", "other.pdf --stock letter-525", "cups-raw:Q"}) {
            EXPECT_EQ(run_beside(other).find("in use"), std::string::npos) << other;
        }
        ASSERT_TRUE(t.choose_sort("N"));
        t.session().keys("e");
        ASSERT_EQ(t.session().wait_for_exit(), 0);
    }
    EXPECT_EQ(run_beside("sheets.pdf --stock letter-525").find("in use"), std::string::npos);
}

// The drawing helper killed (kill -9) once it has drawn a full sheet into
// the picture: the next label's helper carries the picture on, so the
// finished sheet stays as it was drawn, the new label is on the next page,
// and the lines after the exit screen tell the pages that are there.
TEST_F(PrinterTargets, AHelperKilledAfterASheetKeepsItInThePicture)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const auto program = test_kit::built_program("tagscr21").string();
    for (const std::string extension : {".pdf", ".png"}) {
        SCOPED_TRACE(extension);
        const std::string picture = "sheets" + extension;
        // Both passes share the folder, so whatever the .pdf pass left, LABELS.NXT included, is
        // removed for the .png pass to begin from the same state.
        for (const auto& file : {picture, picture + ".prn", std::string("sheets-2") + extension,
                                 std::string("sheets-3") + extension, std::string("LABELS.NXT")}) {
            std::filesystem::remove(folder / file);
        }
        // Starting at place 11 makes the sheet boundary come early: ONE takes place 11, TWO takes
        // place 12 and fills the sheet, and THREE must open sheet 2 at place 1.
        test_kit::ProgramTerminal t(
            program + " --drive-a disk.img --printer " + picture + " --stock letter-525 --start 11", folder.path());
        ASSERT_TRUE(t.skip_setup());
        ASSERT_TRUE(t.choose_sort("N"));
        for (const std::string name : {"ONE", "TWO"}) {
            ASSERT_TRUE(t.start_label());
            ASSERT_TRUE(t.name_disk(name));
        }
        const std::string first_sheet = file_bytes(folder / picture);
        const int pid = t.session().program_pid();
        // The search is limited to children of this program with exactly this name, so a helper
        // belonging to another run on the machine is not hit. std::stoi stops at the newline that
        // pgrep prints after the number.
        const std::string helper = shell_output("pgrep -P " + std::to_string(pid) + " -x tagscr-draw");
        ASSERT_FALSE(helper.empty()) << "no helper under " << pid;
        // SIGKILL cannot be caught, so the helper gets no chance to finish or tidy up its picture.
        ASSERT_EQ(::kill(std::stoi(helper), SIGKILL), 0);
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk("THREE"));
        ASSERT_TRUE(t.leave());
        const auto rows = t.session().rows();
        for (const std::string& line :
             {"sheet 1 of letter-525: places 11-12 to " + picture, "sheet 2 of letter-525: place 1 to " + picture}) {
            EXPECT_NE(std::find(rows.begin(), rows.end(), line), rows.end()) << line << " in\n"
                                                                             << testing::PrintToString(rows);
        }
        if (extension == ".pdf") {
            EXPECT_EQ(shell_output("pdfinfo '" + (folder / picture).string() + "' | grep Pages:"),
                      "Pages:           2\n");
            const std::string text = shell_output("pdftotext '" + (folder / picture).string() + "' - 2>/dev/null");
            for (const std::string name : {"ONE", "TWO", "THREE"}) {
                // Each name must occur exactly once. If it is missing, found + 1 wraps round to 0
                // and the second search finds nothing either, so only the first expectation fails.
                const auto found = text.find(name + "\n");
                EXPECT_NE(found, std::string::npos) << name << " in\n" << text;
                EXPECT_EQ(text.find(name + "\n", found + 1), std::string::npos) << name << " twice in\n" << text;
            }
        } else {
            // For PNG each sheet is a file of its own, so the finished one can be compared byte
            // for byte with the copy read before the kill. Three labels from place 11 need two
            // sheets, hence sheets-2.png but no sheets-3.png.
            EXPECT_TRUE(file_bytes(folder / picture) == first_sheet) << "the finished sheet drawn again as it was";
            EXPECT_TRUE(std::filesystem::exists(folder / "sheets-2.png"));
            EXPECT_FALSE(std::filesystem::exists(folder / "sheets-3.png"));
        }
    }
}

}  // namespace
