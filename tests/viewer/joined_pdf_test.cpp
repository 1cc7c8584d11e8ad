// The joined PDF over more pages than one page-tree group holds, brought
// up to date again and again: every page is there, in order, and poppler
// reads the file without complaint. A page that is drawn part by part as
// it fills looks, at every step, as the page drawn whole.
#include "viewer/drawing/joined_pdf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/drawing/page_files.hpp"

namespace {

// A small page with one label and one text. The text serves as a mark by which the page is found
// again in what poppler reads.
viewer::Page page_saying(const std::string& text)
{
    viewer::Page page;
    page.width = 3;
    page.height = 1;
    page.labels.push_back(viewer::Frame{0.1, 0.1, 2.8, 0.8});
    page.texts.push_back(viewer::PlacedText{0.2, 0.2, 0.1, {}, text, static_cast<int>(text.size()), std::nullopt});
    return page;
}

// The search goes on one character after each match, so overlapping matches count as well: aa is
// found twice in aaa.
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(JoinedPdf, KeepsEveryPageInOrderAcrossGroupsAndUpdates)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    test_kit::TempFolder folder;
    const auto output = folder / "joined.pdf";
    viewer::JoinedPdf pdf(output);
    // Six pages more than a group holds, so the finished pages fill one group and run on into a
    // second.
    const int finished = static_cast<int>(viewer::JoinedPdf::pages_per_group) + 6;
    std::vector<viewer::Page> open{page_saying("OPENPAGE")};
    // show returns a value that tests true on failure, hence the ASSERT_FALSE around each call.
    ASSERT_FALSE(pdf.show(open));
    for (int n = 1; n <= finished; ++n) {
        pdf.add_finished(page_saying("PAGE" + std::to_string(n)));
        // Finished pages are collected and shown in batches of 20, with the last batch whatever
        // its size, so the file is updated many times and a single update brings in several pages.
        if (n % 20 == 0 || n == finished) {
            ASSERT_FALSE(pdf.show(open));
        }
    }
    // A second open page joins the first, which makes the total finished + 2.
    open.push_back(page_saying("LASTPAGE"));
    ASSERT_FALSE(pdf.show(open));
    EXPECT_TRUE(pdf.in_place());

    const std::string pages = test_kit::pages_as_text(output);
    EXPECT_EQ(count_of(pages, "<page "), static_cast<std::size_t>(finished + 2));
    // The text of the pages has to end with the last page; anything after it is a complaint from
    // poppler and is printed with the failure.
    EXPECT_TRUE(pages.ends_with("</page>")) << "poppler complained:" << pages.substr(pages.rfind("</page>"));
    std::size_t at = 0;
    for (int n = 1; n <= finished; ++n) {
        // Each search starts where the last page was found, so a page out of order counts as
        // missing. The angle brackets make the match exact: PAGE1 is not found in PAGE10, nor in
        // OPENPAGE.
        const auto found = pages.find(">PAGE" + std::to_string(n) + "<", at);
        ASSERT_NE(found, std::string::npos) << "page " << n << " missing or out of order";
        at = found;
    }
    // Open pages come after all finished ones, in the order they were given.
    EXPECT_LT(at, pages.find(">OPENPAGE<"));
    EXPECT_LT(pages.find(">OPENPAGE<"), pages.find(">LASTPAGE<"));
}

TEST(JoinedPdf, KnowsWhenItsFileWasReplaced)
{
    test_kit::TempFolder folder;
    const auto output = folder / "joined.pdf";
    viewer::JoinedPdf pdf(output);
    const std::vector<viewer::Page> open{page_saying("ONE")};
    ASSERT_FALSE(pdf.show(open));
    EXPECT_TRUE(pdf.in_place());
    std::filesystem::remove(output);
    // in_place looks at the file itself: it turns false although nothing was called on the object
    // in between.
    EXPECT_FALSE(pdf.in_place());
    // The object still describes a file that is gone, so it is told to begin anew before the next
    // show.
    pdf.start_over();
    ASSERT_FALSE(pdf.show(open));
    EXPECT_TRUE(pdf.in_place());
}

// A strip page of `labels` labels, each with its title (emphasised) and a
// line of file names (double-struck, condensed), as the label programs
// print them; `last_line` is the last label's second line.
viewer::Page strip_page(int labels, const std::string& last_line = "FILE0001E01  FILE0002E02")
{
    viewer::Page page;
    page.width = 5;
    // Every label takes 1.5 of the height, so a page of three is 4.5 high. This is how the page
    // grows from one update to the next.
    page.height = 1.5 * labels;
    page.corner_radius = 0.0625;
    page.strip_width = 5.0;
    for (int label = 0; label < labels; ++label) {
        const double top = 1.5 * label;
        // The frame is 1.4375 high in a step of 1.5, which leaves a gap of 0.0625 before the next
        // label.
        page.labels.push_back(viewer::Frame{0.5, top, 4, 1.4375});
        const std::string title = "DISK " + std::to_string(label + 1);
        // Only the last label can differ; those before it keep the standard line.
        const std::string line = label + 1 == labels ? last_line : "FILE0001E01  FILE0002E02";
        viewer::PrintStyle title_style;
        title_style.emphasised = true;
        viewer::PrintStyle line_style;
        line_style.double_strike = true;
        line_style.condensed = true;
        page.texts.push_back(
            viewer::PlacedText{0.6, top + 0.1, 0.1, title_style, title, static_cast<int>(title.size()), std::nullopt});
        page.texts.push_back(viewer::PlacedText{0.6, top + 0.3, 1.0 / 17.1, line_style, line,
                                                static_cast<int>(line.size()), std::nullopt});
    }
    return page;
}

// Takes the page by value and returns the changed copy. One line runs across and one runs down,
// both from the same point.
viewer::Page with_strokes(viewer::Page page)
{
    page.strokes.push_back(viewer::Stroke{0.2, 0.2, 4.8, 0.2});
    page.strokes.push_back(viewer::Stroke{0.2, 0.2, 0.2, 1.2});
    return page;
}

// Also works on a copy, so the page passed in stays as it was.
viewer::Page ink_only(viewer::Page page)
{
    page.ink_only = true;
    return page;
}

// One update of the picture: the pages finished since the last, then the
// pages being filled.
struct Update {
    // Only the pages new in this update; the test adds them to those of earlier updates.
    std::vector<viewer::Page> finished;
    // The complete list for this update, not an addition to the one before.
    std::vector<viewer::Page> open;
};

struct DrawnInParts {
    std::string name;
    std::vector<Update> updates;
};

class JoinedPdfInParts : public testing::TestWithParam<DrawnInParts> {};

// One JoinedPdf lives through all the updates of a case, while the file it is compared with is
// written anew at every step. A mistake in carrying earlier drawing forward therefore shows at the
// step where it happens.
TEST_P(JoinedPdfInParts, LooksAtEveryUpdateAsThePagesDrawnWhole)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdftoppm) is not installed";
    }
    test_kit::TempFolder folder;
    viewer::JoinedPdf joined(folder / "joined.pdf");
    // Grows over the updates, because the whole file must repeat every finished page each time.
    std::vector<viewer::Page> finished;
    int step = 0;
    for (const auto& update : GetParam().updates) {
        ++step;
        for (const auto& page : update.finished) {
            joined.add_finished(page);
            finished.push_back(page);
        }
        ASSERT_FALSE(joined.show(update.open)) << "update " << step;
        auto writer = viewer::open_page_writer(folder / "whole.pdf", viewer::OutputFormat::pdf);
        // Finished pages go first and open ones after them, the same order as in the joined file.
        for (const auto& pages : {finished, update.open}) {
            for (const auto& page : pages) {
                writer->take(page);
            }
        }
        // The file has to be closed before it can be read for the comparison.
        ASSERT_FALSE(writer->close());
        EXPECT_EQ(test_kit::pages_as_text(folder / "joined.pdf"), test_kit::pages_as_text(folder / "whole.pdf"))
            << "update " << step;
        // Text alone would miss differences in frames, strokes and styles. The comparison is made
        // inside EXPECT_TRUE so that a failure does not print all the pixels.
        EXPECT_TRUE(test_kit::pages_as_pixels(folder / "joined.pdf") == test_kit::pages_as_pixels(folder / "whole.pdf"))
            << "update " << step << " does not look as the pages drawn whole";
    }
}

// Each case is a list of updates, given as finished pages and then open pages. In the first, a
// page is open with 1, 2 and 3 labels and then finished unchanged. In the fourth, a page last
// shown with 2 labels is finished with 3 in the update that opens the next. In the case with the
// character outside the font, the special line stands on label 2 and gives way to the standard
// line once a third label follows, so text already drawn changes.
INSTANTIATE_TEST_SUITE_P(
    Updates, JoinedPdfInParts,
    testing::Values(
        DrawnInParts{"labels come one at a time and the page grows",
                     {{{}, {strip_page(1)}}, {{}, {strip_page(2)}}, {{}, {strip_page(3)}}, {{strip_page(3)}, {}}}},
        DrawnInParts{"a line the printer still held goes on",
                     {{{}, {strip_page(2, "FILE0001")}}, {{}, {strip_page(2, "FILE0001E01  FILE0099E99")}}}},
        DrawnInParts{"a page drawn again with fewer texts", {{{}, {strip_page(3)}}, {{}, {strip_page(1)}}}},
        DrawnInParts{
            "the page being filled is finished and the next begins",
            {{{}, {strip_page(2)}}, {{strip_page(3)}, {strip_page(1)}}, {{}, {strip_page(2)}}, {{strip_page(2)}, {}}}},
        DrawnInParts{"two pages being filled at once",
                     {{{}, {strip_page(3), strip_page(1)}}, {{strip_page(3)}, {strip_page(2)}}}},
        DrawnInParts{
            "a character outside the latin font",
            {{{}, {strip_page(1)}}, {{}, {strip_page(2, "FILE0001E01  \u2502 \u00C9T\u00C9")}}, {{}, {strip_page(3)}}}},
        DrawnInParts{"strokes over the texts",
                     {{{}, {with_strokes(strip_page(1))}}, {{}, {with_strokes(strip_page(2))}}}},
        DrawnInParts{"only the ink, for the printer with the labels in it",
                     {{{}, {ink_only(strip_page(1))}}, {{ink_only(strip_page(2))}, {ink_only(strip_page(1))}}}}),
    test_kit::CaseName{});

// However many forms the texts come in, the file holds the print font once.
TEST(JoinedPdf, EveryTextFormDrawsWithOneFont)
{
    test_kit::TempFolder folder;
    const auto output = folder / "joined.pdf";
    viewer::JoinedPdf pdf(output);
    // Four updates of one growing page, so its text is drawn in several steps.
    for (int labels = 1; labels <= 4; ++labels) {
        const std::vector<viewer::Page> open{strip_page(labels)};
        ASSERT_FALSE(pdf.show(open));
    }
    // The page is then finished and a new one opened, so the count also covers a change of page.
    pdf.add_finished(strip_page(4));
    const std::vector<viewer::Page> next{strip_page(1)};
    ASSERT_FALSE(pdf.show(next));
    // FontFile2 is the key under which a PDF embeds a TrueType font, so counting it in the raw
    // bytes counts the embedded copies, including those left by earlier updates.
    EXPECT_EQ(count_of(test_kit::file_bytes(output), "/FontFile2"), 1U);
}

}  // namespace
