/*
 * Prints generated label streams through a viewing printer port and inspects the files it leaves
 * in a temporary folder. For a picture target the raw stream must collect beside the picture under
 * an added .prn, while the picture is drawn anew from it; a plain target receives the bytes
 * themselves. One label is one job, so files are read once its end_job has returned.
 */
#include "viewer/rendering_printer_port.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/kit/label_streams.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using machine::DeviceFault;
using viewer::CommandSet;
using test_kit::Disk;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class RenderingPort : public ::testing::Test {
protected:
    // The job is ended only if the bytes were accepted, so a fault from send comes back unchanged.
    DeviceFault print(machine::PrinterPort& port, const std::string& label)
    {
        const auto bytes = test_kit::bytes_of(label);
        const auto sent = port.send(bytes);
        return sent != DeviceFault::none ? sent : port.end_job();
    }

    test_kit::TempFolder folder;
};

TEST_F(RenderingPort, KeepsTheStreamBesideThePictureAndRedrawsEachLabel)
{
    const auto port = viewer::make_viewing_printer_port("labels.pdf", folder.path());
    const auto first = test_kit::label_525(CommandSet::ibm, Disk{.name = "FIRST"});
    const auto second = test_kit::label_525(CommandSet::ibm, Disk{.name = "SECOND"});
    const auto pdf = folder.path() / "labels.pdf";

    ASSERT_EQ(print(*port, first), DeviceFault::none);
    EXPECT_EQ(file_text(folder.path() / "labels.pdf.prn"), first);
    EXPECT_TRUE(file_text(pdf).starts_with("%PDF"));
    const auto one_label = std::filesystem::file_size(pdf);

    ASSERT_EQ(print(*port, second), DeviceFault::none);
    EXPECT_EQ(file_text(folder.path() / "labels.pdf.prn"), first + second);
    EXPECT_GT(std::filesystem::file_size(pdf), one_label);
}

TEST_F(RenderingPort, AppendsToAStreamKeptFromAnEarlierRun)
{
    const auto earlier = test_kit::label_35(CommandSet::epson, Disk{.name = "EARLIER"});
    // The temporary stream closes at the end of this statement, so the earlier label is in the
    // file before the port is made.
    std::ofstream(folder.path() / "strip.png.prn", std::ios::binary) << earlier;
    const auto port = viewer::make_viewing_printer_port("strip.png", folder.path());
    const auto later = test_kit::label_35(CommandSet::epson, Disk{.name = "LATER"});
    ASSERT_EQ(print(*port, later), DeviceFault::none);
    EXPECT_EQ(file_text(folder.path() / "strip.png.prn"), earlier + later);
    // Two 3.5-inch labels on the strip: 6 inches at 200 pixels an inch.
    const auto png = file_text(folder.path() / "strip.png");
    ASSERT_GT(png.size(), 24U);
    // Going through unsigned char keeps high bytes positive: 1200 is 0x04B0, and a signed 0xB0
    // would fill the upper bits with ones. PNG keeps the height in bytes 20 to 23, highest first.
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])); };
    const std::uint32_t height = byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23);
    EXPECT_EQ(height, 1200U);
}

TEST_F(RenderingPort, APictureThatCannotBeWrittenIsAWriteFault)
{
    // A directory under the picture's name makes writing the picture fail while the .prn beside it
    // can still be written.
    std::filesystem::create_directory(folder.path() / "taken.svg");
    const auto port = viewer::make_viewing_printer_port("taken.svg", folder.path());
    const auto label = test_kit::label_525(CommandSet::epson, Disk{});
    EXPECT_EQ(print(*port, label), DeviceFault::write_fault);
    EXPECT_EQ(file_text(folder.path() / "taken.svg.prn"), label) << "the stream is kept whole";
    EXPECT_NE(port->fault_detail().find("taken.svg': Is a directory"), std::string::npos) << port->fault_detail();
}

TEST_F(RenderingPort, OtherTargetsAreThePlainPort)
{
    // The ending decides, in either case of letters, but a pipe command is no picture even when it
    // ends in .pdf.
    EXPECT_FALSE(viewer::names_rendering("LPT1.PRN"));
    EXPECT_FALSE(viewer::names_rendering("|lp -d labels.pdf"));
    EXPECT_TRUE(viewer::names_rendering("out/Labels.PDF"));
    const auto port = viewer::make_viewing_printer_port("LPT1.PRN", folder.path());
    ASSERT_EQ(print(*port, "HELLO\r\n"), DeviceFault::none);
    EXPECT_EQ(file_text(folder.path() / "LPT1.PRN"), "HELLO\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "LPT1.PRN.prn"));
}

}  // namespace
