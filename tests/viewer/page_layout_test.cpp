/*
 * Lays out label streams with viewer::pages_of and checks where the labels land, on die-cut sheets
 * and on the continuous strip. Streams come from the test kit, numbered_labels gives each label a
 * title of its own, and pages_for turns a stream into pages. The tests then look a title up again
 * with find_text and compare its place with one worked out from the sheet's frames or the strip's
 * pitch. Other tests check the built-in sheet measures themselves, and streams that are too wide,
 * fed far without text, or empty.
 */
#include "viewer/stream/page_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/kit/label_streams.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/paper_units.hpp"

namespace {

using test_kit::Disk;
using viewer::CommandSet;

// In inches. Positions are sums and quotients of doubles, so an exact comparison could fail on
// rounding alone.
constexpr double tolerance = 1e-9;

// Titles run from DISK 1 to DISK count, so a label can be found again by its number wherever the
// layout put it. A count of 0 gives an empty stream.
std::string numbered_labels(CommandSet set, int count, bool small)
{
    std::string stream;
    for (int i = 1; i <= count; ++i) {
        const Disk disk{.name = "DISK " + std::to_string(i), .entries = 7};
        stream += small ? test_kit::label_35(set, disk) : test_kit::label_525(set, disk);
    }
    return stream;
}

// `start` counts from 1 and is the first free place on the first sheet; the strip tests pass 1.
std::vector<viewer::Page> pages_for(const std::string& stream, CommandSet set, const char* stock, int start)
{
    const viewer::RenderSettings settings{set, machine::find_built_in_stock(stock), start};
    return viewer::pages_of(test_kit::bytes_of(stream), settings);
}

// Compares the whole text, so DISK 1 is not mistaken for DISK 10. The pointer leads into `page`
// and is good only as long as that page lives; nullptr means that the page has no such text.
const viewer::PlacedText* find_text(const viewer::Page& page, const std::string& text)
{
    for (const auto& placed : page.texts) {
        if (placed.text == text) {
            return &placed;
        }
    }
    return nullptr;
}

// `start` counts from 1, and `stock` must name a stock with a sheet, since the test dereferences
// it.
struct SheetCase {
    const char* stock;
    bool small_labels;
    int start;
    int labels;
};

// GoogleTest finds this by argument lookup and shows the stock's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const SheetCase& each, std::ostream* os)
{
    *os << each.stock;
}

class SheetPlacement : public ::testing::TestWithParam<SheetCase> {};

// Label n of the stream goes to place start - 1 + n - 1, across and then
// down, and on to the next sheet when the sheet is full.
TEST_P(SheetPlacement, FillsTheFreePlacesInOrder)
{
    const auto& param = GetParam();
    const auto& sheet = *machine::find_built_in_stock(param.stock)->sheet;
    const auto pages = pages_for(numbered_labels(CommandSet::epson, param.labels, param.small_labels),
                                 CommandSet::epson, param.stock, param.start);
    const int per_sheet = sheet.labels_per_sheet();
    // The places skipped before `start` count as well. Start 11 with 5 labels needs 10 + 5 = 15
    // places; the division below rounds up, so if a sheet held 10, that would be (15 + 9) / 10 = 2
    // sheets.
    const int places = param.start - 1 + param.labels;
    ASSERT_EQ(pages.size(), static_cast<std::size_t>((places + per_sheet - 1) / per_sheet));
    EXPECT_EQ(pages.front().used_labels.size(), static_cast<std::size_t>(param.start - 1));
    for (const auto& page : pages) {
        EXPECT_NEAR(page.width, sheet.page_width, tolerance);
        EXPECT_NEAR(page.height, sheet.page_height, tolerance);
        // A page lists the frames of the whole sheet, also those that no label of the stream
        // fills.
        EXPECT_EQ(page.labels.size(), static_cast<std::size_t>(per_sheet));
    }
    for (int n = 1; n <= param.labels; ++n) {
        SCOPED_TRACE("label " + std::to_string(n));
        // Counted from 0 over all sheets: with start 11, label 3 goes to place 12. The quotient by
        // per_sheet picks the page, the remainder the frame on it.
        const int place = param.start - 1 + n - 1;
        const auto& page = pages[static_cast<std::size_t>(place / per_sheet)];
        const auto* title = find_text(page, "DISK " + std::to_string(n));
        ASSERT_NE(title, nullptr);
        const viewer::Frame frame = sheet.label_frame(place % per_sheet);
        EXPECT_NEAR(title->left, frame.left + viewer::print_inset_left, tolerance);
        EXPECT_NEAR(title->top, frame.top + viewer::print_inset_top, tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Stocks, SheetPlacement,
                         ::testing::Values(SheetCase{"letter-525", false, 1, 3}, SheetCase{"letter-525", false, 11, 5},
                                           SheetCase{"a4-525", false, 14, 2}, SheetCase{"letter-35", true, 4, 7},
                                           SheetCase{"a4-35", true, 8, 1}, SheetCase{"a4-35", true, 1, 17}),
                         [](const auto& each) {
                             // GoogleTest wants unique names of letters, digits and underscores. A
                             // stock can occur twice, so start and count are part of the name, and
                             // the hyphens are replaced: letter_525_from_1_3_labels.
                             std::string name = std::string(each.param.stock) + "_from_" +
                                                std::to_string(each.param.start) + "_" +
                                                std::to_string(each.param.labels) + "_labels";
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The template data: every label lies on the sheet and no two overlap.
TEST(SheetStocks, LabelsFitTheirSheets)
{
    for (const auto& stock : machine::built_in_stocks()) {
        if (!stock.sheet) {
            continue;
        }
        SCOPED_TRACE(stock.name);
        const auto& sheet = *stock.sheet;
        // The checks below look at the first grid alone, so they speak for the whole sheet only
        // while there is exactly one.
        ASSERT_EQ(sheet.grids.size(), 1U);
        const auto& grid = sheet.grids.front();
        // A pitch equal to the label's size is allowed: neighbours may touch but not overlap.
        EXPECT_GE(grid.pitch_across, sheet.label_width);
        EXPECT_GE(grid.pitch_down, sheet.label_height);
        // Places run across and then down, so the last one is at the bottom right. If its far
        // edges are on the page, those of the other labels are too.
        const viewer::Frame last = sheet.label_frame(sheet.labels_per_sheet() - 1);
        EXPECT_GT(grid.first_left, 0);
        EXPECT_GT(grid.first_top, 0);
        EXPECT_LT(last.left + last.width, sheet.page_width);
        EXPECT_LT(last.top + last.height, sheet.page_height);
    }
}

// The lines of a label fit inside the labels of the stock made for it.
TEST(SheetStocks, HoldTheLabelsTheyAreFor)
{
    for (const auto& stock : machine::built_in_stocks()) {
        if (!stock.sheet) {
            continue;
        }
        SCOPED_TRACE(stock.name);
        const bool small = stock.size == viewer::LabelSize::three_and_a_half;
        // Long lists, to fill the label: 55 entries are the most that one 5.25-inch label takes,
        // as 56 go on to a second.
        const auto stream = small ? test_kit::label_35(CommandSet::ibm, Disk{.entries = 90})
                                  : test_kit::label_525(CommandSet::ibm, Disk{.entries = 55});
        const auto pages = pages_for(stream, CommandSet::ibm, std::string(stock.name).c_str(), 1);
        const viewer::Frame frame = pages.front().labels.front();
        for (const auto& text : pages.front().texts) {
            // The width is checked for file lines and rules, the height below for each text on the
            // page.
            if (text.text.starts_with("FILE") || text.text.starts_with("-")) {
                EXPECT_LE(text.right(), frame.left + frame.width);
            }
            EXPECT_LE(text.top + viewer::cell_height_inch, frame.top + frame.height);
        }
    }
}

TEST(Strip, LabelsOnThe525PitchFromTheFirstTitle)
{
    const auto strip = viewer::strip_for(viewer::LabelSize::five_and_a_quarter);
    // One label more than a page holds, so that the second page carries a single label.
    const int count = strip.labels_per_page + 1;
    const auto pages = pages_for(numbered_labels(CommandSet::epson, count, false), CommandSet::epson, "continuous", 1);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_NEAR(pages[0].height, strip.labels_per_page * strip.pitch, tolerance);
    EXPECT_NEAR(pages[1].height, strip.pitch, tolerance);  // the strip is cut after the last label
    ASSERT_TRUE(pages[0].strip_width.has_value());
    EXPECT_NEAR(pages[0].width, strip.width(), tolerance);
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        // Counted from 0 on each page; the last label, n = count, is back at slot 0, on the second
        // page.
        const int slot = (n - 1) % strip.labels_per_page;
        const auto& page = pages[static_cast<std::size_t>((n - 1) / strip.labels_per_page)];
        const auto* title = find_text(page, "DISK " + std::to_string(n));
        ASSERT_NE(title, nullptr);
        // 108/72 inch a label: each title at the top of its label.
        EXPECT_NEAR(title->top, slot * strip.pitch + viewer::print_inset_top, tolerance);
        EXPECT_NEAR(title->left, strip.margin + viewer::print_inset_left, tolerance);
        EXPECT_NEAR(page.labels[static_cast<std::size_t>(slot)].top, slot * strip.pitch, tolerance);
    }
}

// The 3.5-inch labels of the programs move the paper 216/72 inch each; a
// stream that ends its labels as the DOS program did, with ESC @ and three
// line ends, moves 215/72 and is seen creeping up the strip.
TEST(Strip, The35LabelsKeepTheirPlaceAndAShortFeedCreepsUp)
{
    const auto strip = viewer::strip_for(viewer::LabelSize::three_and_a_half);
    const std::string labels = numbered_labels(CommandSet::epson, 3, true);
    std::string short_feed = labels;
    const std::string dos_end = "\x1b@\r\n\r\n\r\n";
    // The search goes on from the start of the text just put in, so dos_end must not contain the
    // ending it replaces, or the loop would not end.
    for (auto at = short_feed.find(test_kit::end_of_35_label_epson); at != std::string::npos;
         at = short_feed.find(test_kit::end_of_35_label_epson, at)) {
        short_feed.replace(at, test_kit::end_of_35_label_epson.size(), dos_end);
    }
    for (const auto& [stream, moved] : {std::pair{labels, 216.0}, std::pair{short_feed, 215.0}}) {
        SCOPED_TRACE(moved);
        const auto pages = pages_for(stream, CommandSet::epson, "continuous", 1);
        ASSERT_EQ(pages.size(), 1U);
        // The same height for both streams: the labels keep their pitch while the text drifts
        // against them.
        EXPECT_NEAR(pages[0].height, 3 * strip.pitch, tolerance);
        for (int n = 1; n <= 3; ++n) {
            const auto* title = find_text(pages[0], "DISK " + std::to_string(n));
            ASSERT_NE(title, nullptr);
            // The third title is 2 x 216/72 = 6 inches below the first, but with the short feed 2
            // x 215/72, which is 2/72 inch higher.
            EXPECT_NEAR(title->top, viewer::print_inset_top + (n - 1) * moved / 72.0, tolerance);
        }
    }
}

TEST(Strip, WidensForTextBeyondTheBacking)
{
    // The literal is split after \x1b because a hex escape takes in all the hex digits that
    // follow, and E is one.
    const std::string stream =
        "\x1b"
        "E" +
        std::string(80, 'W') + "\r\n";
    const auto pages = pages_for(stream, CommandSet::epson, "continuous", 1);
    ASSERT_EQ(pages.size(), 1U);
    const auto& line = pages[0].texts.front();
    EXPECT_GT(pages[0].width, line.right());
    // 80 characters take up the full print line, which is given in head units and has to be
    // converted to inches.
    EXPECT_NEAR(line.right() - line.left, viewer::head_inches(viewer::print_line_width), tolerance);
}

TEST(Strip, PaperFedWithoutTextMakesNoPages)
{
    // ESC A with the byte 255 asks for a very wide line spacing, so that the line ends below feed
    // a long way. The literal is split since A is a hex digit too.
    std::string stream =
        "FIRST\r\n\x1b"
        "A\xff";
    stream += std::string(2000, '\n');
    stream += "\x1b@LAST\r\n";
    const auto pages = pages_for(stream, CommandSet::epson, "continuous", 1);
    // The long blank stretch gives no pages of its own, so LAST comes directly on the page after
    // FIRST. ESC @ resets the spacing before it.
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_NE(find_text(pages[0], "FIRST"), nullptr);
    EXPECT_NE(find_text(pages[1], "LAST"), nullptr);
}

TEST(EmptyStream, StillGetsAPage)
{
    // One stock of each layout, strip and sheet, as both have to cope with a stream without any
    // text.
    for (const auto* stock : {"continuous", "letter-35"}) {
        SCOPED_TRACE(stock);
        const auto pages = pages_for("", CommandSet::epson, stock, 1);
        ASSERT_EQ(pages.size(), 1U);
        EXPECT_TRUE(pages[0].texts.empty());
        EXPECT_FALSE(pages[0].labels.empty());
    }
}

}  // namespace
