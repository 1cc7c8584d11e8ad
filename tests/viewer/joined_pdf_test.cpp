// The joined PDF over more pages than one page-tree group holds, brought
// up to date again and again: every page is there, in order, and poppler
// reads the file without complaint.
#include "viewer/drawing/joined_pdf.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

viewer::Page page_saying(const std::string& text)
{
    viewer::Page page;
    page.width = 3;
    page.height = 1;
    page.labels.push_back(viewer::Frame{0.1, 0.1, 2.8, 0.8});
    page.texts.push_back(viewer::PlacedText{0.2, 0.2, 0.1, {}, text, static_cast<int>(text.size()), std::nullopt});
    return page;
}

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
    const int finished = static_cast<int>(viewer::JoinedPdf::pages_per_group) + 6;
    std::vector<viewer::Page> open{page_saying("OPENPAGE")};
    ASSERT_FALSE(pdf.show(open));
    for (int n = 1; n <= finished; ++n) {
        pdf.add_finished(page_saying("PAGE" + std::to_string(n)));
        if (n % 20 == 0 || n == finished) {
            ASSERT_FALSE(pdf.show(open));
        }
    }
    open.push_back(page_saying("LASTPAGE"));
    ASSERT_FALSE(pdf.show(open));
    EXPECT_TRUE(pdf.in_place());

    const std::string pages = test_kit::pages_as_text(output);
    EXPECT_EQ(count_of(pages, "<page "), static_cast<std::size_t>(finished + 2));
    EXPECT_TRUE(pages.ends_with("</page>")) << "poppler complained:" << pages.substr(pages.rfind("</page>"));
    std::size_t at = 0;
    for (int n = 1; n <= finished; ++n) {
        const auto found = pages.find(">PAGE" + std::to_string(n) + "<", at);
        ASSERT_NE(found, std::string::npos) << "page " << n << " missing or out of order";
        at = found;
    }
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
    EXPECT_FALSE(pdf.in_place());
    pdf.start_over();
    ASSERT_FALSE(pdf.show(open));
    EXPECT_TRUE(pdf.in_place());
}

}  // namespace
