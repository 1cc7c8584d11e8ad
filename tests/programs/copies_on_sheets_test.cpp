// --copies N of the built programs onto label sheets (a picture with a
// sheet stock, drawn by the drawing helper): the N copies of a label take
// N places in a row, and the two labels of a 5.25-inch disk with more than
// 55 entries stay together in each copy, the next sheet taking both when
// one place is left. Each title is found on the pages where the viewer
// lays its place out.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"
#include "viewer/stream/label_stock.hpp"

namespace {

namespace fs = std::filesystem;

// A place on the sheets: the page (from 1) and the place on it (from 1).
struct Place {
    int page = 0;
    int place = 0;
    bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p)
{
    return out << "page " << p.page << " place " << p.place;
}

// The places of the labels whose title line starts with `word`: where it
// stands 0.1 inch inside a place's left edge and 0.1 inch below its top.
std::vector<Place> titles_starting_with(const fs::path& pdf, const std::string& word, const viewer::LabelStock& stock)
{
    const std::string html =
        test_kit::shell_output("pdftotext -bbox " + test_kit::shell_quoted(pdf.string()) + " - 2>/dev/null");
    const std::regex word_box(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::vector<Place> found;
    int page = 0;
    std::size_t at = 0;
    while ((at = html.find("<page ", at)) != std::string::npos) {
        ++page;
        const auto end = html.find("</page>", at);
        const std::string text = html.substr(at, end - at);
        at = end;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), word_box); it != std::sregex_iterator(); ++it) {
            if ((*it)[3] != word) {
                continue;
            }
            const double left = std::stod((*it)[1]);
            const double top = std::stod((*it)[2]);
            for (int place = 1; place <= stock.sheet->labels_per_sheet(); ++place) {
                const viewer::Frame frame = stock.sheet->label_frame(place - 1);
                // The word's box starts at the glyphs' top, a little above the line's.
                if (std::abs(left - (frame.left + viewer::print_inset_left) * 72) <= 1.0 &&
                    std::abs(top - (frame.top + viewer::print_inset_top) * 72) <= 4.0) {
                    found.push_back({page, place});
                }
            }
        }
    }
    return found;
}

struct CopiesCase {
    std::string program;
    std::string image_format;
    int files;
    std::string stock;
    std::string options;  // the place to start at, the copies
    std::string disk_name;
    std::vector<Place> first_titles;   // where the labels (the first of two) start
    std::vector<Place> second_titles;  // where the second labels start ("#2: NAME")
    std::string next_place;            // LABELS.NXT after the run
};

void PrintTo(const CopiesCase& c, std::ostream* out)
{
    *out << c.program << " --stock " << c.stock << " " << c.options;
}

class CopiesOnSheets : public ::testing::TestWithParam<CopiesCase> {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        if (!test_kit::have_poppler_utils()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
        }
        test_kit::write_bytes(folder / "DSET", "\"ME\",\"a\",\"E\"\r\n");
    }

    test_kit::TempFolder folder;
};

TEST_P(CopiesOnSheets, EachCopyTakesTheNextPlacesAndTheTwoLabelsOfADiskStayTogether)
{
    const CopiesCase& c = GetParam();
    std::vector<test_kit::FloppyFile> files;
    for (int i = 0; i < c.files; ++i) {
        files.push_back({"F" + std::to_string(i) + ".TXT", "x"});
    }
    ASSERT_TRUE(test_kit::make_floppy(folder / "disk.img", c.image_format, "", files));
    const auto program = test_kit::built_program(c.program).string();
    {
        test_kit::ProgramTerminal t(
            program + " --drive-a disk.img --printer sheets.pdf --stock " + c.stock + " " + c.options, folder.path());
        ASSERT_TRUE(t.skip_setup());
        ASSERT_TRUE(t.choose_sort("N"));
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk(c.disk_name));
        ASSERT_TRUE(t.leave());
    }
    const viewer::LabelStock& stock = *machine::find_built_in_stock(c.stock);
    EXPECT_EQ(titles_starting_with(folder / "sheets.pdf", c.disk_name, stock), c.first_titles);
    EXPECT_EQ(titles_starting_with(folder / "sheets.pdf", "#2:", stock), c.second_titles);
    EXPECT_EQ(test_kit::file_bytes(folder / "LABELS.NXT"), c.next_place);
}

INSTANTIATE_TEST_SUITE_P(Runs, CopiesOnSheets,
                         ::testing::Values(
                             // Three copies of a 3.5-inch label: places 1, 2 and 3.
                             CopiesCase{"tagscrsl",
                                        "1440",
                                        3,
                                        "letter-35",
                                        "--copies 3",
                                        "COPIED",
                                        {{1, 1}, {1, 2}, {1, 3}},
                                        {},
                                        "\"sheets.pdf\",\"letter-35\",\"4\",\"1\"\r\n"},
                             // Two copies of a disk of 60 entries from place 10 of 12: the first
                             // takes 10 and 11; the second does not fit the one place left and
                             // takes places 1 and 2 of the next sheet.
                             CopiesCase{"tagscr21",
                                        "360",
                                        60,
                                        "letter-525",
                                        "--start 10 --copies 2",
                                        "MANY",
                                        {{1, 10}, {2, 1}},
                                        {{1, 11}, {2, 2}},
                                        "\"sheets.pdf\",\"letter-525\",\"3\",\"2\"\r\n"},
                             // Three copies from place 11: the first fills the sheet, the second
                             // and third take places 1 to 4 of the next one.
                             CopiesCase{"tagscr21",
                                        "360",
                                        60,
                                        "letter-525",
                                        "--start 11 --copies 3",
                                        "MANY",
                                        {{1, 11}, {2, 1}, {2, 3}},
                                        {{1, 12}, {2, 2}, {2, 4}},
                                        "\"sheets.pdf\",\"letter-525\",\"5\",\"2\"\r\n"}));

}  // namespace
