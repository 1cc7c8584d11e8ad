// Whole label runs on the in-memory machine with drive A wired to flux
// images on the host: tagscrsl over an SCP image and tagscr21 over an HFE
// image print the very bytes that the plain images give, and so does a disk
// changer over a folder that mixes sector and flux images.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "host/drives/changer_drive_bay.hpp"
#include "host/drives/host_drive_bay.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/flux_image_writer.hpp"
#include "tests/kit/program_run.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Builds one known FAT disk in memory, writes it out both as a plain sector image and as a flux
// image, and runs a label program over each. The printed bytes of the two runs must agree, so the
// plain run serves as the expected output and no label text is stored here. Both forms come from
// the same shape.image, so a difference in print can only come from how the disk was read. The
// parameterized test does this for one drive path; the changer test does it for a folder of four
// disks in mixed forms.
test_kit::FluxDiskShape disk(const std::string& format, const std::string& label)
{
    const auto& layout = test_kit::floppy_format(format);
    test_kit::FatImageBuilder builder(layout);
    // A directory entry holds exactly 11 name characters, so the label is padded with blanks:
    // "FLUXED" gets five. A label longer than 11 would wrap the unsigned subtraction and make the
    // string constructor throw.
    builder.add(label + std::string(11 - label.size(), ' '), 0x08)
        .add("AUTOEXEC BAT", 0x20, 120, 0x6000, 0x5A21)
        .add("WORDS   DOC", 0x20, 30000, 0x6100, 0x5A22)
        .add("TOOLS      ", 0x10, 0, 0x6200, 0x5A23);
    // Twelve more files, NOTE10 to NOTE21, with sizes from 700 to 8400 bytes. Starting at 10 keeps
    // the number at two digits, so every name stays 11 characters long.
    for (int i = 0; i < 12; ++i) {
        builder.add("NOTE" + std::to_string(10 + i) + "  TXT", 0x20, 700U * static_cast<unsigned>(i + 1), 0x6300,
                    0x5A24);
    }
    test_kit::FluxDiskShape shape;
    shape.image = builder.build();
    shape.heads = layout.heads;
    shape.sectors_per_track = layout.sectors_per_track;
    // Total sectors divided by the sectors of one cylinder: 2880 / (2 * 18) = 80 for 1.44M, and
    // 720 / (2 * 9) = 40 for 360K.
    shape.cylinders = layout.total_sectors / (layout.heads * layout.sectors_per_track);
    // High density formats (15 or 18 sectors per track) run at 500 kbit/s, the 9-sector ones at
    // 250.
    shape.data_rate_kbps = layout.sectors_per_track > 10 ? 500 : 250;
    // Jitter and drift keep the flux timing from being ideal, so the reader has to follow a signal
    // that wanders.
    shape.jitter_ns = 120;
    shape.drift = 0.02;
    return shape;
}

// The bytes printed by a run that labels `disks` disks from the bay, each
// named for its number, sorted by name.
std::string printed_by(const record::Profile& profile, machine::DriveBay& bay, int disks)
{
    test_kit::ProgramRun p{profile, &bay};
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    // All keys are queued before go() starts the program, so the script must match the prompts
    // exactly: one round per disk, then the key that ends the run. A wrong disk count would feed
    // keys to the wrong prompts.
    p.terminal.type("\rN\r");
    for (int number = 1; number <= disks; ++number) {
        p.terminal.type("\rFLUX DISK " + std::to_string(number) + "\r");
    }
    p.terminal.type("E");
    // A failed run is recorded but does not stop here, because a function that returns a value
    // cannot use ASSERT. Callers therefore check the text itself before they compare it.
    EXPECT_TRUE(p.go());
    return p.printed();
}

// One program paired with one flux format. The text in what becomes part of the test name, so it
// may hold only letters and digits. The profile is kept as a function and called inside the test,
// not while the table is being built.
struct RunCase {
    const char* what;
    const record::Profile& (*profile)();
    const char* format;
    const char* name;
    std::vector<std::uint8_t> (*write)(const test_kit::FluxDiskShape&);
};

std::vector<std::uint8_t> scp_of(const test_kit::FluxDiskShape& shape)
{
    return test_kit::scp_image(shape);
}

// Gives hfe_image the exact one-argument type that RunCase::write needs; the changer test below
// calls it with a second argument.
std::vector<std::uint8_t> hfe_of(const test_kit::FluxDiskShape& shape)
{
    return test_kit::hfe_image(shape);
}

class FluxLabelRun : public testing::TestWithParam<RunCase> {};

TEST_P(FluxLabelRun, PrintsTheLabelOfThePlainImage)
{
    const RunCase& c = GetParam();
    const test_kit::TempFolder folder;
    const auto shape = disk(c.format, "FLUXED");
    test_kit::write_file(folder / "plain.img", shape.image);
    test_kit::write_file(folder / c.name, c.write(shape));
    host::HostDriveBay plain(folder / "plain.img", std::nullopt);
    host::HostDriveBay flux(folder / c.name, std::nullopt);
    const std::string expected = printed_by(c.profile(), plain, 1);
    // Without this check two runs that both printed nothing useful would compare as equal and
    // pass.
    ASSERT_NE(expected.find("AUTOEXEC"), std::string::npos);
    EXPECT_EQ(printed_by(c.profile(), flux, 1), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FluxLabelRun,
    testing::Values(RunCase{"TagscrslOverScp", programs::tagscrsl_profile, "1.44M", "disk.scp", scp_of},
                    RunCase{"Tagscr21OverHfe", programs::tagscr21_profile, "360K", "disk.hfe", hfe_of}),
    [](const testing::TestParamInfo<RunCase>& param_info) { return std::string(param_info.param.what); });

// Turns a folder path into a changer by the same wire_drive call that takes command-line words. If
// the words give no box, the failure is recorded and an empty box is used, so nothing is read
// through a null pointer.
host::DiskChanger changer_of(const fs::path& folder)
{
    const std::vector<std::string> words{folder.string()};
    auto wired = host::wire_drive(words);
    const auto* wiring = std::get_if<host::DriveWiring>(&wired);
    EXPECT_TRUE(wiring != nullptr && wiring->box);
    return host::DiskChanger(wiring != nullptr && wiring->box ? *wiring->box : host::ImageBox{}, host::open_host_drive);
}

TEST(FluxChangerRun, BoxOfSectorAndFluxImagesPrintsAsTheirPlainImages)
{
    const test_kit::TempFolder folder;
    fs::create_directory(folder / "plain");
    fs::create_directory(folder / "mixed");
    const std::vector<test_kit::FluxDiskShape> disks{disk("720K", "FIRST"), disk("360K", "SECOND"),
                                                     disk("720K", "THIRD"), disk("1.2M", "FOURTH")};
    for (std::size_t i = 0; i < disks.size(); ++i) {
        test_kit::write_file(folder / "plain" / ("disk" + std::to_string(i + 1) + ".img"), disks[i].image);
    }
    // The same four disks under the same numbers as in the plain folder, so both runs meet them in
    // the same order. Only the form differs: sectors, SCP, KryoFlux streams and HFE.
    test_kit::write_file(folder / "mixed" / "disk1.img", disks[0].image);
    test_kit::write_file(folder / "mixed" / "disk2.scp", test_kit::scp_image(disks[1]));
    // This disk is a set of stream files that share the prefix "disk3.", and the changer must take
    // the set as a single disk.
    test_kit::write_kryoflux_streams(disks[2], folder / "mixed", "disk3.");
    test_kit::write_file(folder / "mixed" / "disk4.hfe", test_kit::hfe_image(disks[3], true));

    host::HostDriveBay no_drives(std::nullopt, std::nullopt);
    host::ChangerDriveBay plain(no_drives, changer_of(folder / "plain"), std::nullopt);
    host::ChangerDriveBay mixed(no_drives, changer_of(folder / "mixed"), std::nullopt);
    const std::string expected = printed_by(programs::tagscr21_profile(), plain, 4);
    // Each volume label must show up in the plain run, which proves that four different disks were
    // read before the mixed run is measured against it.
    for (const char* volume : {"FIRST", "SECOND", "THIRD", "FOURTH"}) {
        ASSERT_NE(expected.find(volume), std::string::npos) << volume;
    }
    EXPECT_EQ(printed_by(programs::tagscr21_profile(), mixed, 4), expected);
    // The count of 4 shows that the stream files were grouped: counted one by one they would have
    // raised the total.
    EXPECT_EQ(mixed.reports(), std::vector<std::string>{(folder / "mixed").string() + "/: labelled 4 of 4"});
}

}  // namespace
