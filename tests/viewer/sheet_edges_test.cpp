// What keeps the print on its label: each label's drawing clipped to its
// rectangle, the line on standard error for print that runs past it, and
// the calibration sheet that shows where the printer puts the page.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/viewing/tagview_run.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/drawing/calibration_sheet.hpp"
#include "viewer/drawing/page_painter.hpp"

namespace {

using viewer::CommandSet;

int tagview(std::vector<std::string_view> args, std::istream& input, std::ostream& out, std::ostream& err)
{
    return viewer::run_tagview(args, input, out, err);
}

constexpr int dots_per_inch = 100;

struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// How many dark pixels the page has in the rectangle, drawn at 100 dots an inch.
int dark_pixels(const viewer::Page& page, const viewer::Frame& where)
{
    const int width = static_cast<int>(page.width * dots_per_inch);
    const int height = static_cast<int>(page.height * dots_per_inch);
    const std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    {
        const std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
        cairo_scale(context.get(), dots_per_inch, dots_per_inch);
        viewer::PagePainter(context.get()).paint(page);
    }
    cairo_surface_flush(surface.get());
    const auto* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int dark = 0;
    for (int y = static_cast<int>(where.top * dots_per_inch); y < (where.top + where.height) * dots_per_inch; ++y) {
        for (int x = static_cast<int>(where.left * dots_per_inch); x < (where.left + where.width) * dots_per_inch;
             ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            dark += (pixel & 0xff) < 0x80 ? 1 : 0;
        }
    }
    return dark;
}

// A title that runs past the label's right edge leaves no ink beyond it.
TEST(SheetEdges, EachLabelsPrintIsClippedToItsRectangle)
{
    const viewer::Frame label{0.5, 0.5, 2.0, 1.0};
    const std::string title(36, 'M');
    viewer::Page page;
    page.width = 6;
    page.height = 2;
    page.labels = {label};
    page.texts.push_back({0.6, 0.6, 0.1, {}, title, static_cast<int>(title.size()), label});
    const viewer::Frame beyond{2.55, 0.6, 1.5, 0.12};
    const viewer::Frame inside{0.6, 0.6, 1.8, 0.12};
    EXPECT_EQ(dark_pixels(page, beyond), 0);
    EXPECT_GT(dark_pixels(page, inside), 100);
    page.texts.front().clip.reset();  // the same text unclipped does reach there
    EXPECT_GT(dark_pixels(page, beyond), 100);
}

// tagview tells each label whose print runs past its edges, one line each.
TEST(SheetEdges, TagviewTellsPrintPastALabelsEdgeOnStandardError)
{
    test_kit::TempFolder folder;
    const auto pdf = (folder.path() / "sheet.pdf").string();
    const auto stream = test_kit::label_35(CommandSet::epson, test_kit::Disk{}) +
                        test_kit::label_35(CommandSet::epson, test_kit::Disk{.name = std::string(36, 'T')}) +
                        test_kit::label_35(CommandSet::epson, test_kit::Disk{.name = std::string(30, 'T')});
    std::istringstream input(stream);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(tagview({"--stock", "letter-35", "-", "-o", pdf}, input, out, err), 0);
    EXPECT_EQ(err.str(),
              "tagview: label 2: title runs 0.95 in past the label's right edge\n"
              "tagview: label 3: title runs 0.35 in past the label's right edge\n");
}

// The calibration sheet: each label's outline with a cross at its corner,
// the rulers' figures at their inches and centimetres, all moved by --offset.
TEST(SheetEdges, TheCalibrationSheetMarksEveryLabelAndMovesWithTheOffset)
{
    const auto& sheet = *machine::find_built_in_stock("letter-35")->sheet;
    const auto page = viewer::calibration_page(sheet, {0.1, -0.05});
    ASSERT_EQ(page.labels.size(), 9U);
    for (int place = 0; place < 9; ++place) {
        const auto frame = sheet.label_frame(place);
        EXPECT_DOUBLE_EQ(page.labels[static_cast<std::size_t>(place)].left, frame.left + 0.1);
        const bool crossed = std::any_of(page.strokes.begin(), page.strokes.end(), [&](const viewer::Stroke& s) {
            return s.x1 < frame.left + 0.1 && s.x2 > frame.left + 0.1 && s.y1 == frame.top - 0.05 && s.y2 == s.y1;
        });
        EXPECT_TRUE(crossed) << place;
    }
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "pdftotext not installed";
    }
    test_kit::TempFolder folder;
    const auto pdf = (folder.path() / "calibration.pdf").string();
    std::istringstream none;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(tagview({"--calibration", "--stock", "a4-35", "--offset", "2mm,0", "-o", pdf}, none, out, err), 0)
        << err.str();
    const auto text = test_kit::pages_as_text(pdf);
    double x = 0;  // of the top ruler's 7 in, the further right of the two
    for (auto at = text.find(">7in<"); at != std::string::npos; at = text.find(">7in<", at + 1)) {
        x = std::max(x, std::stod(text.substr(text.rfind("xMin=\"", at) + 6)));
    }
    EXPECT_NEAR(x, (7 + 0.02 + 2 / 25.4) * 72, 0.05);
    EXPECT_NE(text.find(">28<"), std::string::npos);  // centimetres down the A4 page
    EXPECT_EQ(tagview({"--calibration", "-o", pdf}, none, out, err), viewer::tagview_bad_use);
}

// Every corner of every label has its cross on the page, clear of the
// rulers: on the PNG of the sheet the cross's arms are ink and the paper
// around its centre is blank. The sheet says what to measure and what to
// give for it, and --calibration without a stock offers only the sheets.
TEST(SheetEdges, TheCalibrationCrossesStayVisibleAtEveryCorner)
{
    test_kit::TempFolder folder;
    std::istringstream none;
    std::ostringstream out;
    std::ostringstream err;
    for (const char* name : {"letter-525", "a4-525", "letter-35", "a4-35"}) {
        SCOPED_TRACE(name);
        const auto png = (folder.path() / (std::string(name) + ".png")).string();
        ASSERT_EQ(tagview({"--calibration", "--stock", name, "-o", png}, none, out, err), 0) << err.str();
        cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        constexpr double dpi = 200;
        // The darkest grey in the square of 5 pixels about a point, 255 off the page.
        const auto darkest = [&](double x, double y) {
            int least = 255;
            const int cx = static_cast<int>(x * dpi);
            const int cy = static_cast<int>(y * dpi);
            for (int py = cy - 2; py <= cy + 2; ++py) {
                for (int px = cx - 2; px <= cx + 2; ++px) {
                    if (px >= 0 && py >= 0 && px < width && py < height) {
                        const auto* pixel = data + static_cast<std::ptrdiff_t>(py) * stride + px * 4;
                        least = std::min<int>(least, pixel[1]);
                    }
                }
            }
            return least;
        };
        const auto& sheet = *machine::find_built_in_stock(name)->sheet;
        for (int place = 0; place < sheet.labels_per_sheet(); ++place) {
            const auto frame = sheet.label_frame(place);
            for (const double x : {frame.left, frame.left + frame.width}) {
                for (const double y : {frame.top, frame.top + frame.height}) {
                    SCOPED_TRACE("place " + std::to_string(place + 1) + " corner " + std::to_string(x) + "," +
                                 std::to_string(y));
                    ASSERT_GT(x, 0.0);
                    ASSERT_LT(x, sheet.page_width);
                    for (const double arm : {-0.12, 0.12}) {
                        if (x + arm > 0 && x + arm < sheet.page_width) {
                            EXPECT_LT(darkest(x + arm, y), 220);
                        }
                        if (y + arm > 0 && y + arm < sheet.page_height) {
                            EXPECT_LT(darkest(x, y + arm), 220);
                        }
                    }
                    for (const double dx : {-0.07, 0.07}) {
                        for (const double dy : {-0.07, 0.07}) {
                            EXPECT_GT(darkest(x + dx, y + dy), 240) << "ink beside the cross";
                        }
                    }
                }
            }
        }
        cairo_surface_destroy(surface);
    }
    if (test_kit::have_poppler_utils()) {
        const auto pdf = (folder.path() / "calibration.pdf").string();
        ASSERT_EQ(tagview({"--calibration", "--stock", "letter-525", "-o", pdf}, none, out, err), 0) << err.str();
        const auto words = test_kit::words_of(pdf);
        std::string text;
        for (const auto& word : words) {
            text += word.text + " ";
        }
        EXPECT_NE(text.find("measure how far each printed cross"), std::string::npos) << text;
        EXPECT_NE(text.find("--offset -1.5mm,-0.8mm."), std::string::npos) << text;
    }
    err.str("");
    EXPECT_EQ(tagview({"--calibration", "-o", "cal.pdf"}, none, out, err), viewer::tagview_bad_use);
    EXPECT_EQ(err.str().find("continuous"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("letter-525"), std::string::npos) << err.str();
}

}  // namespace
