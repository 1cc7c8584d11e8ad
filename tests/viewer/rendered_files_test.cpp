// Files written through cairo, read back: the PDF's text and where it stands
// (with pdftotext from poppler-utils, skipped where it is missing), the
// pages of PNG and SVG output, and problems reported instead of half files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/kit/label_streams.hpp"
#include "tests/kit/temp_folder.hpp"
#include "viewer/drawing/output_format.hpp"
#include "viewer/drawing/stream_rendering.hpp"
#include "viewer/stream/label_stock.hpp"

// Fontconfig keeps its patterns in caches that it reaches through offsets,
// not pointers, so LeakSanitizer takes what cairo's font lookup leaves there
// for leaks. This test binary's sanitizer build is told to pass over them.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its unmangled name and skips leaks whose stack matches the
    // pattern, here one that passes through the fontconfig library.
    return "leak:libfontconfig.so\n";
}

namespace {

using test_kit::Disk;
using viewer::CommandSet;

// One word box as pdftotext reports it, with vertical positions growing downward from the top of
// the page. The right edge is not kept.
struct Word {
    double left;  // points
    double top;
    double bottom;
    std::string text;
};

// Reads the bytes unchanged, which the PNG checks depend on. A file that cannot be opened yields
// an empty string, so callers see missing content and not an error.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The shell returns 0 only when both tools start and succeed; their output is discarded.
bool have_poppler_utils()
{
    return std::system("pdftotext -v >/dev/null 2>&1 && pdfinfo -v >/dev/null 2>&1") == 0;
}

// The words of page `page` with their boxes, from pdftotext -bbox.
std::vector<Word> words_on_page(const std::filesystem::path& pdf, int page)
{
    const auto html = pdf.string() + ".html";
    // The same number goes to -f and -l, which limits the output to that single page. The quotes
    // keep a path with spaces in one piece.
    const std::string command = "pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                pdf.string() + "' '" + html + "'";
    // EXPECT and not ASSERT, because googletest's fatal assertions work only in functions that
    // return void. After a failure the test carries on, normally with no words found.
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string text = file_text(html);
    // The xMax value is matched without a group, so group 3 is yMax and group 4 the text.
    const std::regex word_pattern(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word_pattern); it != std::sregex_iterator(); ++it) {
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    }
    return words;
}

// Matches whole words only. The pointers lead into the caller's vector, which must outlive the
// result and stay unchanged.
std::vector<const Word*> find_words(const std::vector<Word>& words, const std::string& text)
{
    std::vector<const Word*> found;
    for (const auto& word : words) {
        if (word.text == text) {
            found.push_back(&word);
        }
    }
    return found;
}

class RenderedFiles : public ::testing::Test {
protected:
    // Renders into the test's temporary folder and returns the output path. The start place counts
    // from 1, while label_frame() counts from 0. A reported problem fails the test but does not
    // stop it, and the message is dereferenced only in that case.
    std::filesystem::path render(const std::string& stream, const char* stock, int start, const char* name)
    {
        const auto output = folder.path() / name;
        const viewer::RenderSettings settings{CommandSet::epson, machine::find_built_in_stock(stock), start};
        const auto problem = viewer::render_stream(test_kit::bytes_of(stream), settings, output);
        EXPECT_FALSE(problem) << *problem;
        return output;
    }

    test_kit::TempFolder folder;
};

constexpr double points = 72.0;
// About 0.02 in, slack for the difference between a word's reported box and the point where its
// text was placed.
constexpr double position_tolerance = 1.5;  // points

TEST_F(RenderedFiles, PdfTextSitsOnItsLabelOfTheSheet)
{
    if (!have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    // Both titles are free of spaces, so pdftotext can return each as one word.
    const Disk first{.name = "ALPHADISK", .owner = "Ann", .entries = 12};
    const Disk second{.name = "BRAVODISK", .owner = "Bob", .entries = 3};
    const auto stream = test_kit::label_525(CommandSet::epson, first) + test_kit::label_525(CommandSet::epson, second);
    // Starting at place 12, the last on the sheet, pushes the second label over to place 1 of page
    // 2. One render thus tests both the start place and the page break.
    const auto pdf = render(stream, "letter-525", 12, "sheet.pdf");
    const auto& sheet = *machine::find_built_in_stock("letter-525")->sheet;

    const auto on_first = words_on_page(pdf, 1);
    const auto alpha = find_words(on_first, "ALPHADISK");
    ASSERT_EQ(alpha.size(), 1U) << "the title is one word of text, its extra strikes are no text";
    const viewer::Frame last_place = sheet.label_frame(11);
    EXPECT_NEAR(alpha[0]->left, (last_place.left + viewer::print_inset_left) * points, position_tolerance);
    const double title_top = (last_place.top + viewer::print_inset_top) * points;
    // The box height depends on the font, so the test asks only that the box spans the title's top
    // line: it may begin no more than the tolerance below that line and must not end above it.
    EXPECT_LE(alpha[0]->top, title_top + position_tolerance);
    EXPECT_GE(alpha[0]->bottom, title_top);
    EXPECT_EQ(find_words(on_first, "FILE012").size(), 1U);
    EXPECT_EQ(find_words(on_first, "BRAVODISK").size(), 0U);

    const auto on_second = words_on_page(pdf, 2);
    const auto bravo = find_words(on_second, "BRAVODISK");
    ASSERT_EQ(bravo.size(), 1U);
    const viewer::Frame first_place = sheet.label_frame(0);
    EXPECT_NEAR(bravo[0]->left, (first_place.left + viewer::print_inset_left) * points, position_tolerance);
    EXPECT_EQ(find_words(on_second, "Bob").size(), 1U);
}

TEST_F(RenderedFiles, PdfPagesHaveTheSizeOfTheStock)
{
    if (!have_poppler_utils()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
    const auto pdf = render(test_kit::label_35(CommandSet::epson, Disk{}), "a4-35", 1, "a4.pdf");
    const auto info = pdf.string() + ".info";
    ASSERT_EQ(std::system(("pdfinfo '" + pdf.string() + "' > '" + info + "'").c_str()), 0);
    const std::string text = file_text(info);
    std::smatch size;
    // The pattern expects a line such as "Page size: 595.28 x 841.89 pts", which is A4 at 72
    // points an inch. ASSERT is needed because the groups are read below.
    ASSERT_TRUE(std::regex_search(text, size, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")));
    const auto& a4 = *machine::find_built_in_stock("a4-35")->sheet;
    EXPECT_NEAR(std::stod(size[1]), a4.page_width * points, 0.5);
    EXPECT_NEAR(std::stod(size[2]), a4.page_height * points, 0.5);
}

TEST_F(RenderedFiles, PngAndSvgWriteAFileForEachPage)
{
    std::string stream;
    for (int i = 0; i < 10; ++i) {
        stream += test_kit::label_35(CommandSet::epson, Disk{.entries = i});
    }
    for (const char* name : {"labels.png", "labels.svg"}) {
        SCOPED_TRACE(name);
        const auto output = render(stream, "letter-35", 1, name);  // nine to a sheet: two pages
        EXPECT_TRUE(std::filesystem::exists(output));
        // page_file() counts from 0 and page 1 keeps the plain name, so index 1 is the second
        // page, "labels-2.png". Index 2 must be absent: ten labels at nine a sheet fill two pages,
        // not three.
        EXPECT_TRUE(std::filesystem::exists(viewer::page_file(output, 1)));
        EXPECT_FALSE(std::filesystem::exists(viewer::page_file(output, 2)));
    }
    EXPECT_EQ(viewer::page_file(folder.path() / "labels.png", 1), folder.path() / "labels-2.png");
    const std::string svg = file_text(folder.path() / "labels.svg");
    // Letter is 8.5 in wide, and 8.5 times 72 is 612.
    EXPECT_NE(svg.find("width=\"612pt\""), std::string::npos) << "a Letter page in points";
}

TEST_F(RenderedFiles, PngSaysItsResolution)
{
    const auto png = file_text(render(test_kit::label_525(CommandSet::epson, Disk{}), "continuous", 1, "l.png"));
    // A PNG opens with 8 signature bytes and a 25-byte IHDR chunk, 33 in all, so the fixed offsets
    // below stay inside the string. The signature's letters start at byte 1, and the width is at
    // bytes 16 to 19, after the chunk's length and type.
    ASSERT_GT(png.size(), 33U);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto chunk = png.find("pHYs");
    ASSERT_NE(chunk, std::string::npos);
    // The step through unsigned char matters: where char is signed, a byte of 0x80 or more would
    // widen with its upper bits set and spoil the combined number.
    const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])); };
    // The four bytes after the chunk's type hold the horizontal density, most significant first,
    // in pixels per metre. At 200 dots an inch that is 7874, and 7874 times 0.0254 gives 199.9996,
    // hence the tolerance.
    const std::uint32_t per_metre =
        byte(chunk + 4) << 24 | byte(chunk + 5) << 16 | byte(chunk + 6) << 8 | byte(chunk + 7);
    EXPECT_NEAR(per_metre * 0.0254, viewer::png_dots_per_inch, 0.5);
    // 200 pixels an inch: the PNG's width in its header is the strip's.
    const std::uint32_t width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
    const auto strip = viewer::strip_for(viewer::LabelSize::five_and_a_quarter);
    // One pixel of slack covers rounding the strip to whole pixels.
    EXPECT_NEAR(width, strip.width() * viewer::png_dots_per_inch, 1.0);
}

TEST_F(RenderedFiles, ProblemsAreReportedAndLeaveNoFile)
{
    const viewer::RenderSettings settings;
    const auto stream = test_kit::bytes_of(test_kit::label_525(CommandSet::epson, Disk{}));
    const auto missing_folder = folder.path() / "no such folder" / "out.pdf";
    const auto problem = viewer::render_stream(stream, settings, missing_folder);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("out.pdf"), std::string::npos) << *problem;
    // The message must be a single line.
    EXPECT_EQ(problem->find('\n'), std::string::npos);

    const auto unknown = viewer::render_stream(stream, settings, folder.path() / "out.jpg");
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->find(".pdf, .png or .svg"), std::string::npos);

    // A folder already holding the output's name makes the write fail at a path whose parent
    // exists, unlike the first case.
    std::filesystem::create_directory(folder.path() / "taken.pdf");
    EXPECT_TRUE(viewer::render_stream(stream, settings, folder.path() / "taken.pdf"));
    // The one entry allowed is the folder "taken.pdf" made above. This also shows that the failed
    // calls created neither "no such folder" nor "out.jpg".
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
              1)
        << "no temporary left";
}

TEST_F(RenderedFiles, LinksPlantedAtTemporaryNamesAreNeverOpened)
{
    const auto victim = folder.path() / "victim";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // rendering starts.
    std::ofstream(victim) << "the operator's precious file";
    // Names that could be told in advance: the process number, fixed tails.
    const std::vector<std::string> planted{".label.png.tmp" + std::to_string(::getpid()), ".label.png.new",
                                           ".label.png.tmp"};
    for (const auto& name : planted) {
        std::filesystem::create_symlink(victim, folder.path() / name);
    }
    const auto png = render(test_kit::label_525(CommandSet::epson, Disk{}), "continuous", 1, "label.png");
    EXPECT_TRUE(file_text(victim) == "the operator's precious file") << "the planted link's target was written";
    // The output must be a regular file with PNG content, not one of the links moved to the final
    // name.
    EXPECT_FALSE(std::filesystem::is_symlink(png));
    EXPECT_EQ(file_text(png).substr(1, 3), "PNG");
    // The links must still be there as links, so rendering neither replaced nor removed them.
    for (const auto& name : planted) {
        EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / name)) << name;
    }
}

}  // namespace
