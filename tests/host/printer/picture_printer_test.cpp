// LPT1 drawn as a picture by the helper tagscr-draw: the stream kept whole
// beside the picture, the picture brought up to date after each label,
// and every way the helper can fail a fault of its own with a detail line.
#include "host/printer/picture_printer_port.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "host/printer/path_printer_port.hpp"
#include "host/printer/printer_target.hpp"
#include "tests/host/printer/printer_test_folder.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/drawing/stream_rendering.hpp"

namespace {

using machine::DeviceFault;
using printer_test::file_text;
using test_kit::Disk;
using viewer::CommandSet;

// Used where the time-out is not under test, so that a slow machine does not cause a fault.
constexpr auto generous_time_out = std::chrono::seconds(10);

using printer_test::built_drawing_helper;
using printer_test::print_label;

class PicturePrinterTest : public ::testing::Test {
protected:
    // Builds the port under test. The inner PathPrinterPort writes the raw stream to the picture's
    // name plus .prn, so labels.pdf is kept as labels.pdf.prn, and the outer port is given that
    // same path to draw from. Both work with the same time-out.
    std::unique_ptr<machine::PrinterPort> port(const std::string& picture,
                                               host::HelperLookup helper = built_drawing_helper,
                                               std::chrono::milliseconds time_out = generous_time_out)
    {
        const auto kept = folder / (picture + ".prn");
        return std::make_unique<host::PicturePrinterPort>(
            std::make_unique<host::PathPrinterPort>(kept, picture + ".prn", time_out), kept, picture, folder.path(),
            time_out, std::move(helper));
    }

    // A stand-in helper: a shell script in the test folder.
    std::filesystem::path script(const std::string& name, const std::string& body) const
    {
        const auto path = folder / name;
        // The stream is a temporary, so the file is closed at the end of this statement; Linux
        // refuses to run a file that is still open for writing. The execute permission set next is
        // needed as well, since the helper is started as a program.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Where the picture's text differs from tagview's PDF of the kept
    // stream: nothing when each word stands where tagview puts it.
    std::string differs_from_tagview(const std::string& picture, const std::string& kept_name) const
    {
        // Renders the kept bytes afresh on each call, so the comparison covers the whole stream so
        // far and not just the last label. A false result from render_stream is taken as success.
        const auto stream = printer_test::file_bytes(folder / kept_name);
        const viewer::RenderSettings settings{std::nullopt, nullptr, 1};
        EXPECT_FALSE(viewer::render_stream(stream, settings, folder / "tagview.pdf"));
        return test_kit::words_differ(folder / picture, folder / "tagview.pdf");
    }

    printer_test::TestFolder folder;
};

// One port takes eight labels, so the picture has to grow with the stream. Both files are checked
// after each label, because a check at the end alone would miss a picture that lags behind and
// catches up later.
TEST_F(PicturePrinterTest, KeepsTheStreamAndBringsThePictureUpToDateAfterEachLabel)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const auto printer = port("labels.pdf");
    std::string stream;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const auto label = test_kit::label_525(CommandSet::ibm, Disk{.name = "LABEL " + std::to_string(n)});
        ASSERT_EQ(print_label(*printer, label), DeviceFault::none) << printer->fault_detail();
        stream += label;
        EXPECT_EQ(file_text(folder / "labels.pdf.prn"), stream);
        EXPECT_EQ(differs_from_tagview("labels.pdf", "labels.pdf.prn"), "");
    }
}

TEST_F(PicturePrinterTest, AppendsToAStreamKeptFromAnEarlierRun)
{
    const auto earlier = test_kit::label_35(CommandSet::epson, Disk{.name = "EARLIER"});
    std::ofstream(folder / "strip.png.prn", std::ios::binary) << earlier;
    const auto later = test_kit::label_35(CommandSet::epson, Disk{.name = "LATER"});
    ASSERT_EQ(print_label(*port("strip.png"), later), DeviceFault::none);
    EXPECT_EQ(file_text(folder / "strip.png.prn"), earlier + later);
    // Two 3.5-inch labels on the strip: 6 inches at 200 pixels an inch.
    const auto png = file_text(folder / "strip.png");
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, then the width in bytes 16 to 19 and the height in bytes 20 to 23. The size is checked
    // first so that these reads stay inside the string.
    ASSERT_GT(png.size(), 24U);
    // The step through unsigned char keeps a byte above 127 from being sign-extended, which would
    // set the upper bits of the result. The height is stored high byte first: 1200 arrives as 0,
    // 0, 4, 176, and 4 * 256 + 176 = 1200.
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])); };
    const std::uint32_t height = byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23);
    EXPECT_EQ(height, 1200U);
}

struct HelperFaultCase {
    const char* name;
    const char* script;  // nullptr: no helper to be found
    DeviceFault fault;
    const char* detail;
};

// GoogleTest finds this overload through the argument's type and names the case in its messages;
// without it the struct is printed as raw bytes.
void PrintTo(const HelperFaultCase& each, std::ostream* os)
{
    *os << each.name;
}

class HelperFaults : public PicturePrinterTest, public ::testing::WithParamInterface<HelperFaultCase> {};

TEST_P(HelperFaults, AreFaultsOfTheirOwnWithTheStreamKeptWhole)
{
    const auto& param = GetParam();
    // An empty optional stands for a helper that was not found. For the other rows the script's
    // path is held in the closure itself, so the lookup stays valid after the block below ends.
    host::HelperLookup lookup = [] { return std::optional<std::filesystem::path>(); };
    if (param.script != nullptr) {
        lookup = [helper = script("helper", param.script)] { return std::optional(helper); };
    }
    // The never_answers row expects these 300 ms as 0.3 s in its detail, so the two have to change
    // together.
    const auto printer = port("labels.pdf", lookup, std::chrono::milliseconds(300));
    const auto label = test_kit::label_525(CommandSet::epson, Disk{});
    EXPECT_EQ(print_label(*printer, label), param.fault);
    EXPECT_EQ(printer->fault_detail(), param.detail);
    EXPECT_EQ(file_text(folder / "labels.pdf.prn"), label);
}

// The cat in these scripts goes on reading the stream, so the fault comes from the answer and not
// from a pipe closed too early. The word fail is taken off before the rest of the line becomes the
// detail. Row names become parts of test names, hence underscores and no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, HelperFaults,
    ::testing::Values(HelperFaultCase{"missing", nullptr, DeviceFault::unknown_unit,
                                      "no tagscr-draw in ../libexec/disk-tagscriber or beside the program"},
                      HelperFaultCase{"ends_at_once", "exit 3", DeviceFault::write_fault,
                                      "tagscr-draw ended before the label was drawn"},
                      HelperFaultCase{"never_answers", "cat > /dev/null", DeviceFault::printer_not_ready,
                                      "tagscr-draw gave no answer within 0.3 s"},
                      HelperFaultCase{"answers_nonsense", "echo hello; cat > /dev/null", DeviceFault::write_fault,
                                      "tagscr-draw gave an answer it should not"},
                      HelperFaultCase{"says_what_went_wrong",
                                      "echo 'fail labels.pdf: No space left on device'; cat > /dev/null",
                                      DeviceFault::write_fault, "labels.pdf: No space left on device"}),
    [](const auto& each) { return std::string(each.param.name); });

// Helpers that overrun: each is done with, stopped and reaped, within one
// time-out of the label being handed over, whatever it sends meanwhile.
constexpr auto overrun_time_out = std::chrono::seconds(1);
// One time-out of 1 s plus 600 ms for starting, stopping and reaping. A port that waited for a
// second full time-out would need at least 2 s and fail the check.
constexpr auto overrun_bound = std::chrono::milliseconds(1600);

class HelperOverruns : public PicturePrinterTest, public ::testing::WithParamInterface<HelperFaultCase> {};

TEST_P(HelperOverruns, EndTheLabelWithinOneTimeOut)
{
    const auto& param = GetParam();
    const auto helper = script("helper", param.script);
    const auto label = test_kit::label_525(CommandSet::epson, Disk{});
    const auto handed_over = std::chrono::steady_clock::now();
    {
        // The inner block destroys the port before the clock is read, so the measured time also
        // covers ending the helper.
        const auto printer = port(
            "labels.pdf", [&] { return std::optional(helper); }, overrun_time_out);
        EXPECT_EQ(print_label(*printer, label), param.fault);
        EXPECT_EQ(printer->fault_detail(), param.detail);
    }
    const auto taken = std::chrono::steady_clock::now() - handed_over;
    EXPECT_LT(taken, overrun_bound) << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms";
    EXPECT_EQ(file_text(folder / "labels.pdf.prn"), label);
}

// A busy line does not extend the time-out: busy_for_longer would say ok after 12 * 0.2 = 2.4 s,
// too late for 1 s. The last two rows are write faults because of what they send, not because of
// the time it takes. With timeout 5, yes ends by itself even if nothing else stops it.
INSTANTIATE_TEST_SUITE_P(
    Table, HelperOverruns,
    ::testing::Values(HelperFaultCase{"stopped", "kill -STOP $$", DeviceFault::printer_not_ready,
                                      "tagscr-draw gave no answer within 1 s"},
                      HelperFaultCase{"busy_for_ever", "while :; do echo busy; sleep 0.2; done",
                                      DeviceFault::printer_not_ready, "tagscr-draw was still drawing after 1 s"},
                      HelperFaultCase{"busy_for_longer",
                                      "for n in 1 2 3 4 5 6 7 8 9 10 11 12; do echo busy; sleep 0.2; done; echo ok",
                                      DeviceFault::printer_not_ready, "tagscr-draw was still drawing after 1 s"},
                      HelperFaultCase{"never_stops_saying_busy", "timeout 5 yes busy; echo ok",
                                      DeviceFault::printer_not_ready, "tagscr-draw was still drawing after 1 s"},
                      HelperFaultCase{"streams_without_a_line_end", "head -c 100000 /dev/zero; cat > /dev/null",
                                      DeviceFault::write_fault,
                                      "tagscr-draw gave an answer line longer than 4096 bytes"},
                      HelperFaultCase{"floods_sheet_lines", "timeout 5 yes 'sheet 1 of letter-35: places 1-9 to x.pdf'",
                                      DeviceFault::write_fault, "tagscr-draw told of more sheets than a label fills"}),
    [](const auto& each) { return std::string(each.param.name); });

TEST_F(PicturePrinterTest, AHelperThatTakesNothingIsDoneWithWithinOneTimeOut)
{
    // More kept stream than a pipe holds, for a helper that reads none of it.
    const std::string earlier(1 << 20, 'x');
    std::ofstream(folder / "labels.pdf.prn", std::ios::binary) << earlier;
    // With exec, sleep takes the place of the shell, so the process that the port started is
    // itself the one that never reads.
    const auto helper = script("helper", "exec sleep 60");
    const auto label = test_kit::label_525(CommandSet::epson, Disk{});
    const auto handed_over = std::chrono::steady_clock::now();
    {
        const auto printer = port(
            "labels.pdf", [&] { return std::optional(helper); }, overrun_time_out);
        EXPECT_EQ(print_label(*printer, label), DeviceFault::printer_not_ready);
        EXPECT_EQ(printer->fault_detail(), "tagscr-draw did not take the label within 1 s");
    }
    const auto taken = std::chrono::steady_clock::now() - handed_over;
    EXPECT_LT(taken, overrun_bound) << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms";
    EXPECT_EQ(file_text(folder / "labels.pdf.prn"), earlier + label);
}

TEST_F(PicturePrinterTest, AHelperThatCannotBeStartedIsAnUnknownUnit)
{
    // The file is created without execute permission, so the start is refused. The detail then
    // names the file and gives the system's own reason.
    const auto not_a_program = folder / "helper";
    std::ofstream(not_a_program) << "not a program";
    const auto printer = port("labels.pdf", [&] { return std::optional(not_a_program); });
    EXPECT_EQ(print_label(*printer, "LABEL\r\n"), DeviceFault::unknown_unit);
    EXPECT_EQ(printer->fault_detail(), "helper: Permission denied");
}

TEST_F(PicturePrinterTest, APictureThatCannotBeWrittenIsAWriteFault)
{
    // A folder under the picture's name stands in the way of a file there, whatever user runs the
    // test.
    std::filesystem::create_directory(folder / "taken.svg");
    const auto printer = port("taken.svg");
    const auto label = test_kit::label_525(CommandSet::epson, Disk{});
    EXPECT_EQ(print_label(*printer, label), DeviceFault::write_fault);
    EXPECT_NE(printer->fault_detail().find("taken.svg"), std::string::npos) << printer->fault_detail();
    EXPECT_EQ(file_text(folder / "taken.svg.prn"), label) << "the stream is kept whole";
}

TEST_F(PicturePrinterTest, AfterAFailedHelperTheNextOneDrawsTheWholeKeptStream)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    // Counts the lookups: the first gives the dying script, later ones the real helper. The lambda
    // refers to this counter and to the script's path, so both are declared before the port and
    // outlive it.
    int starts = 0;
    const auto dying = script("dying", "exit 1");
    const auto printer =
        port("labels.pdf", [&] { return ++starts == 1 ? std::optional(dying) : built_drawing_helper(); });
    EXPECT_EQ(print_label(*printer, test_kit::label_525(CommandSet::epson, Disk{.name = "FIRST"})),
              DeviceFault::write_fault);
    // The port looks for a helper again after the failure, and the new one has to draw FIRST as
    // well, though that label was handed over before this helper started.
    ASSERT_EQ(print_label(*printer, test_kit::label_525(CommandSet::epson, Disk{.name = "SECOND"})), DeviceFault::none);
    const std::string pages = test_kit::pages_as_text(folder / "labels.pdf");
    EXPECT_NE(pages.find(">FIRST<"), std::string::npos);
    EXPECT_EQ(differs_from_tagview("labels.pdf", "labels.pdf.prn"), "");
}

TEST_F(PicturePrinterTest, AKeptStreamMovedAwayStartsTheDrawingAgainFromTheNewFile)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const auto printer = port("labels.pdf");
    ASSERT_EQ(print_label(*printer, test_kit::label_525(CommandSet::epson, Disk{.name = "FIRST"})), DeviceFault::none);
    // The move happens between two labels of one open port, so the port has to notice that the
    // path now leads to a new file and drop what it has drawn so far.
    std::filesystem::rename(folder / "labels.pdf.prn", folder / "older.prn");
    ASSERT_EQ(print_label(*printer, test_kit::label_525(CommandSet::epson, Disk{.name = "SECOND"})), DeviceFault::none);
    const std::string pages = test_kit::pages_as_text(folder / "labels.pdf");
    EXPECT_EQ(pages.find(">FIRST<"), std::string::npos);
    EXPECT_NE(pages.find(">SECOND<"), std::string::npos);
    EXPECT_EQ(differs_from_tagview("labels.pdf", "labels.pdf.prn"), "");
}

TEST(PictureTargets, AreTheNamesThatEndInAPictureFormat)
{
    // Just the last ending counts, in upper or lower case, and a name that starts with a bar is a
    // command even when it ends in .pdf.
    EXPECT_FALSE(host::names_picture("LPT1.PRN"));
    EXPECT_FALSE(host::names_picture("|lp -d labels.pdf"));
    EXPECT_FALSE(host::names_picture("labels.pdf.prn"));
    EXPECT_TRUE(host::names_picture("out/Labels.PDF"));
    EXPECT_TRUE(host::names_picture("strip.png"));
    EXPECT_TRUE(host::names_picture("a.Svg"));

    printer_test::TestFolder folder;
    // A name that is not a picture gets the bytes directly, with no .prn file beside it.
    const auto printer = host::make_printer_port("LPT1.PRN", folder.path());
    ASSERT_EQ(printer->send(printer_test::bytes_of("HELLO\r\n")), DeviceFault::none);
    ASSERT_EQ(printer->end_job(), DeviceFault::none);
    EXPECT_EQ(file_text(folder / "LPT1.PRN"), "HELLO\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "LPT1.PRN.prn"));
}

}  // namespace
