// The picture target's drawing, label by label: after each label the
// picture shows the same pages as tagview draws from the whole stream so
// far, also when the stream makes the layout start again (a command set
// told late, a 3.5-inch label on a strip of 5.25-inch ones) and when the
// picture was removed between labels.
#include "viewer/drawing/picture_follower.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "machine/sheet_offset.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/label_stock.hpp"

namespace {

using test_kit::Disk;
using viewer::CommandSet;

// Binary mode keeps the bytes of a PNG as they are. A file that can't be opened reads as empty, so
// a page that was not drawn differs from the expected one instead of stopping the test.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each string in `labels` is handed to the follower in one piece, and the picture is checked after
// it. The extension of `output` decides between PDF and PNG.
struct FollowCase {
    const char* name;
    const char* output;
    const char* stock;               // nullptr: the continuous strip
    std::optional<CommandSet> kind;  // none: told from the stream
    int start;
    std::vector<std::string> labels;
};

void PrintTo(const FollowCase& each, std::ostream* os)
{
    *os << each.name;
}

// The list grows by four entries a disk, so the labels differ in more than their titles. On
// 5.25-inch labels, disk 13 with 52 entries still fits on one, while disk 14 with 56 runs on to a
// second.
std::vector<std::string> numbered(int count, bool small, CommandSet set)
{
    std::vector<std::string> labels;
    for (int n = 1; n <= count; ++n) {
        const Disk disk{.name = "DISK " + std::to_string(n), .entries = 4 * n};
        labels.push_back(small ? test_kit::label_35(set, disk) : test_kit::label_525(set, disk));
    }
    return labels;
}

// Takes the first list by value, so the caller's own list stays as it was, and puts `more` after
// it.
std::vector<std::string> then(std::vector<std::string> labels, const std::vector<std::string>& more)
{
    labels.insert(labels.end(), more.begin(), more.end());
    return labels;
}

class FollowedPicture : public ::testing::TestWithParam<FollowCase> {
protected:
    void SetUp() override
    {
        // Only the PDF cases need the tools; PNG pages are compared byte by byte. A skip in SetUp
        // also keeps the test body from running.
        if (viewer::output_format_of(GetParam().output) == viewer::OutputFormat::pdf &&
            !test_kit::have_poppler_utils()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
        }
        std::filesystem::create_directory(drawn);
        std::filesystem::create_directory(expected);
    }

    // Both the follower and render_stream get their settings from here, so a difference between
    // the pictures can't come from different settings.
    [[nodiscard]] viewer::RenderSettings settings() const
    {
        const auto& param = GetParam();
        const viewer::LabelStock* stock = param.stock != nullptr ? machine::find_built_in_stock(param.stock) : nullptr;
        return viewer::RenderSettings{param.kind, stock, param.start};
    }

    // What tagview draws from `stream`, page by page, beside the picture.
    void expect_same_pages(const std::string& stream)
    {
        // The same file name is used in both folders, and so the page files of a PNG pair up by
        // number.
        const auto output = std::filesystem::path(GetParam().output);
        const auto problem = viewer::render_stream(test_kit::bytes_of(stream), settings(), expected / output);
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // the next label.
        ASSERT_FALSE(problem) << *problem;
        if (viewer::output_format_of(output) == viewer::OutputFormat::pdf) {
            EXPECT_EQ(test_kit::words_differ(drawn / output, expected / output), "");
            EXPECT_EQ(test_kit::raw_text(drawn / output), test_kit::raw_text(expected / output));
            return;
        }
        // The number of pages isn't known beforehand, so the loop counts up until tagview's output
        // has no file for the next page.
        for (std::size_t page = 0; std::filesystem::exists(viewer::page_file(expected / output, page)); ++page) {
            SCOPED_TRACE("page " + std::to_string(page + 1));
            EXPECT_EQ(file_text(viewer::page_file(drawn / output, page)),
                      file_text(viewer::page_file(expected / output, page)));
        }
    }

    // The order matters: members are initialised as declared, and the two paths below are built
    // from `folder`.
    test_kit::TempFolder folder;
    std::filesystem::path drawn = folder / "drawn";
    std::filesystem::path expected = folder / "expected";
};

TEST_P(FollowedPicture, ShowsWhatTagviewDrawsAfterEveryLabel)
{
    const auto output = drawn / GetParam().output;
    // One follower lives through all the labels and carries its state from one to the next, while
    // expect_same_pages draws the whole stream afresh each time.
    viewer::PictureFollower follower(settings(), output, *viewer::output_format_of(output), nullptr);
    std::string stream;
    for (std::size_t label = 0; label < GetParam().labels.size(); ++label) {
        SCOPED_TRACE("after label " + std::to_string(label + 1));
        stream += GetParam().labels[label];
        // The follower is given just the new label; `stream` gathers them all for the comparison.
        follower.add(test_kit::bytes_of(GetParam().labels[label]));
        const auto problem = follower.show();
        ASSERT_FALSE(problem) << *problem;
        expect_same_pages(stream);
    }
}

// Gives the bare nullopt a readable name in the table below: the command set is to be told from
// the stream.
const auto kind_told = std::nullopt;

// The lists joined by then() change course midway: seven 5.25-inch labels and then two 3.5-inch
// ones, or a plain label and then two with IBM commands. The pages already drawn have to come out
// as if the whole stream had been known from the start. The case names become test names, hence
// the underscores.
INSTANTIATE_TEST_SUITE_P(
    Streams, FollowedPicture,
    ::testing::Values(
        FollowCase{"pdf_of_three_strip_pages", "labels.pdf", nullptr, kind_told, 1,
                   numbered(13, false, CommandSet::epson)},
        FollowCase{"png_of_3_5_inch_labels_from_the_ibm_set", "strip.png", nullptr, kind_told, 1,
                   numbered(7, true, CommandSet::ibm)},
        FollowCase{"a_3_5_inch_label_turns_the_strip", "mixed.pdf", nullptr, kind_told, 1,
                   then(numbered(7, false, CommandSet::epson), numbered(2, true, CommandSet::epson))},
        FollowCase{"the_ibm_set_told_after_a_label_without_its_commands", "late.pdf", nullptr, kind_told, 1,
                   then({"\x1b"
                         "E"
                         "PLAIN TITLE\r\nplain line\r\n\x1b@\r\n"},
                        numbered(2, false, CommandSet::ibm))},
        FollowCase{"sheets_from_place_4", "sheet.pdf", "letter-35", CommandSet::epson, 4,
                   numbered(8, true, CommandSet::epson)},
        FollowCase{"png_sheets", "sheet.png", "a4-525", CommandSet::ibm, 13, numbered(4, false, CommandSet::ibm)}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(FollowedPictureFile, RemovedBetweenLabelsIsDrawnWholeAgain)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    test_kit::TempFolder folder;
    const viewer::RenderSettings settings{std::nullopt, nullptr, 1};
    const auto output = folder / "labels.pdf";
    viewer::PictureFollower follower(settings, output, viewer::OutputFormat::pdf, nullptr);
    std::string stream;
    for (const auto& label : numbered(8, false, CommandSet::epson)) {
        // Before the first label there is no file yet, which remove() takes without an error. From
        // then on each show() finds its earlier picture gone.
        std::filesystem::remove(output);
        stream += label;
        follower.add(test_kit::bytes_of(label));
        ASSERT_FALSE(follower.show());
    }
    // One comparison at the end is enough: the file was removed before the last label too, so that
    // show() had to put all eight labels back.
    ASSERT_FALSE(viewer::render_stream(test_kit::bytes_of(stream), settings, folder / "expected.pdf"));
    EXPECT_EQ(test_kit::words_differ(output, folder / "expected.pdf"), "");
}

// Each word of the live picture once, where tagview's PDF of the kept
// stream puts it: the extra strikes of the emphasised and double-struck
// lines are ink that stands for no text in both.
struct TextLayerCase {
    const char* name;
    const char* stock;  // nullptr: the continuous strip
    // Read only when `stock` is set, so the strip case can leave it null.
    const char* offset;
};

void PrintTo(const TextLayerCase& each, std::ostream* os)
{
    *os << each.name;
}

class LivePictureText : public ::testing::TestWithParam<TextLayerCase> {};

TEST_P(LivePictureText, HoldsEachWordOnceWhereTagviewPutsIt)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    test_kit::TempFolder folder;
    // Holds the moved copy of the stock. The settings below keep a pointer to it, so it has to
    // outlive them and the follower.
    std::optional<viewer::LabelStock> stock;
    if (GetParam().stock != nullptr) {
        stock = viewer::moved_stock(*machine::find_built_in_stock(GetParam().stock),
                                    *machine::sheet_offset_of(GetParam().offset));
    }
    const viewer::RenderSettings settings{CommandSet::epson, stock ? &*stock : nullptr, 1};
    const auto output = folder / "live.pdf";
    viewer::PictureFollower follower(settings, output, viewer::OutputFormat::pdf, nullptr);
    std::string stream;
    // With four more entries a disk, disks 14 to 22 take two labels each, so the 22 streams make
    // 13 + 9 x 2 = 31 labels.
    for (const auto& label : numbered(22, false, CommandSet::epson)) {
        stream += label;
        follower.add(test_kit::bytes_of(label));
        ASSERT_FALSE(follower.show());
    }
    ASSERT_FALSE(viewer::render_stream(test_kit::bytes_of(stream), settings, folder / "tagview.pdf"));
    // Without this, two PDFs without any words would count as equal and the test would pass on
    // nothing.
    ASSERT_FALSE(test_kit::words_of(folder / "tagview.pdf").empty());
    EXPECT_EQ(test_kit::words_differ(output, folder / "tagview.pdf"), "");
    // Compares the raw text as well as the placed words of the check above.
    EXPECT_EQ(test_kit::raw_text(output), test_kit::raw_text(folder / "tagview.pdf"));
}

// The strip as it is, and sheets whose labels are moved by fractions of a millimetre, so that an
// offset applied in just one of the two pictures would show.
INSTANTIATE_TEST_SUITE_P(Stocks, LivePictureText,
                         ::testing::Values(TextLayerCase{"strip", nullptr, nullptr},
                                           TextLayerCase{"a4_sheets_moved", "a4-525", "1.5mm,-0.8mm"}),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
