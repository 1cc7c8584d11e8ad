// The built tagscr21 labels a box of archived images that LibDsk would
// write into (an LDBS image is rewritten when LibDsk closes it) or unpack
// into $TMPDIR (squeezed ones), the last of them cut short: after the run
// every image has its bytes and time stamps, and $TMPDIR is as empty as it
// was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/archived_images.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

namespace fs = std::filesystem;

struct BoxImage {
    std::string name;
    std::string dsktrans_type;
    std::string compression;  // dsktrans -ocomp
    bool cut = false;         // to half its length
};

// The disks are met in the order of their numbers, so the cut image comes last, after the sound
// ones have been labelled.
const std::vector<BoxImage> box_images{
    {"disk1.ldbs", "ldbs", ""},
    {"disk2.imd", "imd", "sq"},
    {"disk3.ldbs", "ldbs", "sq"},
    {"disk4.imd", "imd", "sq", true},
};
// The number of images before the cut one. It must follow the table: the run labels this many
// disks and then expects the error screen.
constexpr std::size_t sound_images = 3;

// The change time is compared too, because a program can set a file's modification time back after
// writing but not its change time.
struct Stamped {
    std::string bytes;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    friend bool operator==(const Stamped&, const Stamped&) = default;
};

// Reading the bytes can move only the access time, which is not kept, so taking the stamp does not
// disturb what it compares.
Stamped stamped(const fs::path& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2,000,000,005.
    const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {test_kit::file_bytes(file), ns(info.st_mtim), ns(info.st_ctim)};
}

TEST(ArchivedImageRun, LabelsTheBoxAndLeavesImagesAndTmpdirAsTheyWere)
{
    if (!test_kit::tmux_available() || !test_kit::mtools_available() || !test_kit::archive_tools_available()) {
        GTEST_SKIP() << "tmux, mtools, dsktrans or gzip is not installed";
    }
    const test_kit::TempFolder folder;
    fs::create_directory(folder / "box");
    fs::create_directory(folder / "tmp");
    fs::create_directory(folder / "run");
    std::map<std::string, Stamped> before;
    for (std::size_t i = 0; i < box_images.size(); ++i) {
        const BoxImage& image = box_images[i];
        // The plain image stays outside the box, where the changer would otherwise offer it as a
        // disk.
        const fs::path plain = folder / ("plain" + std::to_string(i + 1) + ".img");
        ASSERT_TRUE(test_kit::make_floppy(plain, "720", "BOX" + std::to_string(i + 1),
                                          {{"README.TXT", std::string(3000 * (i + 1), 'r')}}));
        const fs::path boxed = folder / "box" / image.name;
        ASSERT_TRUE(test_kit::convert_image(plain, boxed, image.dsktrans_type, image.compression)) << image.name;
        if (image.cut) {
            // The whole image is copied into memory first, since the same file is then overwritten
            // with its first half.
            const std::string whole = test_kit::file_bytes(boxed);
            test_kit::write_bytes(boxed, std::string_view(whole).substr(0, whole.size() / 2));
        }
        // An age of 400 days makes any later write show, however coarse the file system's clock.
        // It must come before the stamp is taken, because setting this time alters the change
        // time.
        fs::last_write_time(boxed, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        before[image.name] = stamped(boxed);
    }

    const std::string program = test_kit::built_program("tagscr21").string();
    // The program runs in the folder "run", so ../box is the box made above and labels.prn lands
    // beside nothing else. TMPDIR is set for this program alone.
    test_kit::ProgramTerminal t("env TMPDIR=" + test_kit::shell_quoted(folder / "tmp") + " " + program +
                                    " --drive-a changer:../box --printer labels.prn",
                                folder / "run");
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    for (std::size_t number = 1; number <= sound_images; ++number) {
        ASSERT_TRUE(t.start_label()) << "disk " << number;
        // The first row of the screen begins with the volume label, which shows that the changer
        // has moved on to the next image.
        EXPECT_EQ(t.session().rows()[0].substr(0, 4), "BOX" + std::to_string(number)) << t.screen();
        ASSERT_TRUE(t.name_disk("BOX DISK " + std::to_string(number)));
    }
    // The fourth disk cannot be read, so Enter leads to the error screen and not to a label, and
    // the keys are sent directly.
    t.session().keys("Enter");
    ASSERT_TRUE(t.wait_for("ERROR CONDITION"));
    EXPECT_TRUE(t.shows_error_screen("Is the disk formatted?", "disk4.imd: LibDsk open: file ends too soon"));
    t.session().keys("Space");
    ASSERT_TRUE(t.wait_for("label a disk:"));
    EXPECT_TRUE(t.leave());

    const std::string labels = test_kit::file_bytes(folder / "run" / "labels.prn");
    for (std::size_t number = 1; number <= sound_images; ++number) {
        EXPECT_NE(labels.find("BOX DISK " + std::to_string(number) + "\r\n"), std::string::npos) << "label " << number;
    }
    for (const BoxImage& image : box_images) {
        // Compared inside EXPECT_TRUE, so that a failure prints the image's name and not its
        // bytes.
        EXPECT_TRUE(stamped(folder / "box" / image.name) == before[image.name]) << image.name << " was changed";
    }
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "the run left files in $TMPDIR";
}

}  // namespace
