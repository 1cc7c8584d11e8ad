#include "viewer/sheets/label_templates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "machine/stock_fit.hpp"
#include "programs/viewing/tagview_run.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/label_streams.hpp"
#include "tests/kit/pdf_text.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using machine::LabelSize;
using viewer::CommandSet;

const std::filesystem::path test_templates =
    std::filesystem::path(TAGSCR_SOURCE_DIR) / "tests/data/label_templates.xml";

viewer::StockSources test_sources()
{
    return {{test_templates}};
}

viewer::LabelStock found(std::string_view name, const viewer::StockSources& sources = test_sources())
{
    auto lookup = viewer::find_stock(name, sources);
    EXPECT_TRUE(lookup.stock.has_value()) << name << ": " << lookup.problem;
    return lookup.stock.value_or(viewer::LabelStock{});
}

// The geometry of each template, in inches, as the file gives it in
// inches, millimetres and points.
TEST(LabelTemplates, ReadEachRectangularTemplatesSheet)
{
    const auto read = viewer::read_template_file(test_templates);
    ASSERT_FALSE(read.problem) << *read.problem;
    const struct {
        const char* name;
        double page_width, page_height, width, height, margin;
        int places;
        machine::Frame last;
    } cases[] = {
        {"Testco D-35", 8.5, 11, 2.8, 2.8, 0.05, 6, {4.5, 7, 2.8, 2.8}},
        {"Testco D-525",
         210 / 25.4,
         297 / 25.4,
         102 / 25.4,
         38 / 25.4,
         9 / 72.0,
         10,
         {105 / 25.4, 220 / 25.4, 102 / 25.4, 38 / 25.4}},
        {"Testco D-525X",
         210 / 25.4,
         297 / 25.4,
         102 / 25.4,
         38 / 25.4,
         9 / 72.0,
         10,
         {105 / 25.4, 220 / 25.4, 102 / 25.4, 38 / 25.4}},
        {"Testco Tiny", 8.5, 11, 2, 1, 0, 30, {5.5, 9.5, 2, 1}},
        {"Testco Mixed", 8.5, 11, 2.75, 2.75, 0, 7, {4.5, 7, 2.75, 2.75}},
        {"Testco Roll", 3, 2.9, 2.8, 2.8, 0, 1, {0.1, 0.05, 2.8, 2.8}},
    };
    ASSERT_EQ(read.stocks.size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        const auto& stock = read.stocks[index];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stock.name, c.name);
        EXPECT_EQ(stock.source, test_templates.string());
        ASSERT_TRUE(stock.sheet.has_value());
        const auto& sheet = *stock.sheet;
        EXPECT_NEAR(sheet.page_width, c.page_width, 1e-9);
        EXPECT_NEAR(sheet.page_height, c.page_height, 1e-9);
        EXPECT_NEAR(sheet.label_width, c.width, 1e-9);
        EXPECT_NEAR(sheet.label_height, c.height, 1e-9);
        EXPECT_NEAR(sheet.markup_margin, c.margin, 1e-9);
        ASSERT_EQ(sheet.labels_per_sheet(), c.places);
        const auto last = sheet.label_frame(c.places - 1);
        EXPECT_NEAR(last.left, c.last.left, 1e-9);
        EXPECT_NEAR(last.top, c.last.top, 1e-9);
    }
    ASSERT_EQ(read.other_shapes.size(), 1U);
    EXPECT_EQ(read.other_shapes[0].first, "Testco CD-1");
}

TEST(LabelTemplates, AreFoundByBrandAndPartInAnyCaseWithOrWithoutBlanksAndDashes)
{
    for (const char* name : {"Testco D-35", "testco-d-35", "TESTCO D35", "Testco_D-35", "testco d 35"}) {
        EXPECT_EQ(found(name).name, "Testco D-35") << name;
    }
    // The built-in stocks come first, by the same rule.
    EXPECT_EQ(found("Letter 35").name, "letter-35");
    EXPECT_EQ(found("testco d-525x").description.find("as Testco D-525"), 0U);
}

TEST(LabelTemplates, RefuseWhatIsNotARectangleOrNotThere)
{
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"Testco CD-1", "Testco CD-1 is a cd label: only rectangular labels are drawn"},
        {"Testco D-99", "unknown stock 'Testco D-99': not one of continuous, letter-525"},
        {"Avery", "tagview --list-stocks"},
    };
    for (const auto& c : cases) {
        const auto lookup = viewer::find_stock(c.name, test_sources());
        EXPECT_FALSE(lookup.stock.has_value()) << c.name;
        EXPECT_NE(lookup.problem.find(c.says), std::string::npos) << lookup.problem;
    }
    test_kit::TempFolder folder;
    const auto not_templates = folder.path() / "notes.xml";
    test_kit::write_bytes(not_templates.string(), "<notes/>");
    EXPECT_TRUE(viewer::read_template_file(not_templates).problem.has_value());
    EXPECT_FALSE(viewer::find_stock("Testco D-35", {{folder.path()}}).stock.has_value());
}

TEST(LabelTemplates, FitTheLabelTheyHold)
{
    const struct {
        const char* name;
        bool holds_525;
        bool holds_35;
    } cases[] = {
        {"Testco D-35", false, true}, {"Testco D-525", true, false}, {"Testco Tiny", false, false},
        {"Testco Roll", false, true}, {"letter-525", true, false},   {"a4-525", true, false},
        {"letter-35", false, true},   {"a4-35", false, true},        {"continuous", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = found(c.name);
        EXPECT_EQ(!machine::fit_problem(stock, LabelSize::five_and_a_quarter), c.holds_525);
        EXPECT_EQ(!machine::fit_problem(stock, LabelSize::three_and_a_half), c.holds_35);
    }
    EXPECT_EQ(machine::fit_problem(found("Testco Tiny"), LabelSize::three_and_a_half),
              "Testco Tiny has labels of 2 x 1 in; a 3.5-inch label needs 2.75 x 2.75 in");
    EXPECT_EQ(machine::fit_problem(found("letter-35"), LabelSize::five_and_a_quarter),
              "letter-35 has labels of 2.75 x 2.75 in; a 5.25-inch label needs 3.89 x 1.35 in");
}

// Where glabels-data is installed: a few real templates by name.
TEST(LabelTemplates, TheSystemsTemplatesAreFoundByName)
{
    if (!std::filesystem::is_directory(viewer::system_template_folder)) {
        GTEST_SKIP() << "no gLabels templates (glabels-data) installed";
    }
    const viewer::StockSources system{{std::filesystem::path(viewer::system_template_folder)}};
    const auto avery = found("avery-5196", system);
    const auto& built_in = *viewer::find_label_stock("letter-35")->sheet;
    ASSERT_TRUE(avery.sheet.has_value());
    EXPECT_EQ(avery.sheet->labels_per_sheet(), built_in.labels_per_sheet());
    for (int place = 0; place < built_in.labels_per_sheet(); ++place) {
        const auto a = avery.sheet->label_frame(place);
        const auto b = built_in.label_frame(place);
        EXPECT_NEAR(a.left, b.left, 1e-6);
        EXPECT_NEAR(a.top, b.top, 1e-6);
        EXPECT_NEAR(a.width, b.width, 1e-6);
    }
    EXPECT_EQ(found("Avery 8196", system).sheet->labels_per_sheet(), 9);  // an equivalent of 5196
    const auto zweckform = found("Zweckform 3490", system);
    EXPECT_EQ(zweckform.sheet->labels_per_sheet(), 24);
    EXPECT_NEAR(zweckform.sheet->label_width * 25.4, 70, 0.01);
    EXPECT_NEAR(zweckform.sheet->page_width * 25.4, 210, 0.01);
    EXPECT_NE(viewer::find_stock("Avery L7676", system).problem.find("only rectangular"), std::string::npos);
}

// pdftotext -bbox's words, in points from the page's top left corner.
struct Word {
    int page = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

std::vector<Word> words_of(const std::string& pages)
{
    std::vector<Word> words;
    const std::regex page_or_word(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int page = -1;
    for (std::sregex_iterator it(pages.begin(), pages.end(), page_or_word), end; it != end; ++it) {
        if ((*it)[0].str() == "<page ") {
            ++page;
            continue;
        }
        words.push_back(
            {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    }
    return words;
}

class TemplateSheets : public ::testing::Test {
protected:
    std::vector<Word> drawn(const std::string& stream, std::vector<std::string_view> options)
    {
        const auto pdf = (folder.path() / ("sheet" + std::to_string(++runs) + ".pdf")).string();
        std::vector<std::string_view> args{"--stock-file", test_templates.c_str()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-", "-o", pdf});
        std::istringstream input(stream);
        std::ostringstream out;
        err.str("");
        EXPECT_EQ(viewer::run_tagview(args, input, out, err), 0) << err.str();
        return words_of(test_kit::pages_as_text(pdf));
    }

    test_kit::TempFolder folder;
    std::ostringstream err;
    int runs = 0;
};

std::string disks(int count, bool small)
{
    std::string stream;
    for (int i = 1; i <= count; ++i) {
        const test_kit::Disk disk{.name = "DISK" + std::to_string(i), .entries = small ? 90 : 55};
        stream += small ? test_kit::label_35(CommandSet::ibm, disk) : test_kit::label_525(CommandSet::ibm, disk);
    }
    return stream;
}

// Every label's print lies inside its rectangle of the template, on every
// place of the sheet and on the next sheet, for both label sizes.
TEST_F(TemplateSheets, EachLabelIsDrawnInsideItsRectangleOnEveryPlace)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "pdftotext not installed";
    }
    for (const auto* name : {"Testco D-35", "Testco D-525", "Testco Mixed"}) {
        SCOPED_TRACE(name);
        const auto stock = found(name);
        const auto& sheet = *stock.sheet;
        const int places = sheet.labels_per_sheet();
        const bool small = stock.size == LabelSize::three_and_a_half;
        const auto words = drawn(disks(places + 1, small), {"--stock", name});
        ASSERT_FALSE(words.empty());
        std::vector<int> titles;
        for (const auto& word : words) {
            bool inside = false;
            for (int place = 0; place < places && !inside; ++place) {
                const auto frame = sheet.label_frame(place);
                const double slack = 0.5;  // points: the glyphs' boxes as pdftotext rounds them
                inside = word.left >= frame.left * 72 - slack && word.top >= frame.top * 72 - slack &&
                         word.right <= (frame.left + frame.width) * 72 + slack &&
                         word.bottom <= (frame.top + frame.height) * 72 + slack;
                if (inside && word.text.starts_with("DISK")) {
                    titles.push_back(word.page * places + place);
                }
            }
            EXPECT_TRUE(inside) << word.text << " at " << word.left << "," << word.top << " on page " << word.page;
        }
        std::vector<int> every_place(static_cast<std::size_t>(places + 1));
        for (int place = 0; place <= places; ++place) {
            every_place[static_cast<std::size_t>(place)] = place;
        }
        std::sort(titles.begin(), titles.end());  // pdftotext gives them in reading order
        EXPECT_EQ(titles, every_place);
    }
}

TEST_F(TemplateSheets, OffsetMovesEveryWordByExactlyTheOffset)
{
    if (!test_kit::have_poppler_utils()) {
        GTEST_SKIP() << "pdftotext not installed";
    }
    const auto stream = disks(3, true);
    const auto plain = drawn(stream, {"--stock", "Testco D-35"});
    const struct {
        const char* offset;
        double across, down;  // points
    } cases[] = {{"1.5mm,-0.8mm", 1.5 / 25.4 * 72, -0.8 / 25.4 * 72}, {"0.05,0.1in", 3.6, 7.2}, {"0,0", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto moved = drawn(stream, {"--stock", "Testco D-35", "--offset", c.offset});
        ASSERT_EQ(moved.size(), plain.size());
        for (std::size_t index = 0; index < plain.size(); ++index) {
            EXPECT_EQ(moved[index].text, plain[index].text);
            EXPECT_NEAR(moved[index].left - plain[index].left, c.across, 0.01);
            EXPECT_NEAR(moved[index].top - plain[index].top, c.down, 0.01);
        }
    }
}

// A stock whose labels are too small is refused before anything is drawn,
// with its size and the size needed; --stock-force draws on it.
TEST_F(TemplateSheets, AStockThatDoesNotFitIsRefusedUnlessForced)
{
    const auto pdf = (folder.path() / "refused.pdf").string();
    const struct {
        const char* stock;
        bool small;
        const char* says;
    } cases[] = {
        {"Testco Tiny", true, "stock Testco Tiny has labels of 2 x 1 in; a 3.5-inch label needs 2.75 x 2.75 in"},
        {"Testco D-35", false, "stock Testco D-35 has labels of 2.8 x 2.8 in; a 5.25-inch label needs 3.89 x 1.35 in"},
        {"letter-35", false, "stock letter-35 has labels of 2.75 x 2.75 in; a 5.25-inch label needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        std::istringstream input(disks(1, c.small));
        std::ostringstream out;
        err.str("");
        const std::vector<std::string_view> args{
            "--stock-file", test_templates.c_str(), "--stock", c.stock, "-", "-o", pdf};
        EXPECT_EQ(viewer::run_tagview(args, input, out, err), viewer::tagview_bad_use);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(pdf));
        std::vector<std::string_view> forced = args;
        forced.insert(forced.begin(), "--stock-force");
        std::istringstream again(disks(1, c.small));
        EXPECT_EQ(viewer::run_tagview(forced, again, out, err), 0);
        EXPECT_TRUE(std::filesystem::exists(pdf));
        std::filesystem::remove(pdf);
    }
}

TEST_F(TemplateSheets, ListStocksShowsEachWithItsPageLabelsAndSourceFilteredByFit)
{
    std::ostringstream out;
    std::istringstream none;
    const auto list = [&](std::vector<std::string_view> extra) {
        std::vector<std::string_view> args{"--list-stocks", "--stock-file", test_templates.c_str()};
        args.insert(args.end(), extra.begin(), extra.end());
        out.str("");
        EXPECT_EQ(viewer::run_tagview(args, none, out, err), 0);
        return out.str();
    };
    const auto all = list({});
    const auto line_of = [](const std::string& text, const std::string& name) {
        const auto at = text.find("\n" + name + " ");
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(all.find("continuous"), 0U);
    const auto d35 = line_of(all, "Testco D-35");
    EXPECT_NE(d35.find("8.5 x 11 in"), std::string::npos) << d35;
    EXPECT_NE(d35.find("6 a sheet"), std::string::npos) << d35;
    EXPECT_NE(d35.find("2.8 x 2.8 in"), std::string::npos) << d35;
    EXPECT_NE(d35.find(test_templates.string()), std::string::npos) << d35;
    EXPECT_TRUE(line_of(all, "Testco CD-1").empty());
    const auto fits_35 = list({"--fits", "35"});
    const auto fits_525 = list({"--fits", "525"});
    for (const auto& [name, in_35, in_525] : {std::tuple{"Testco D-35", true, false},
                                              {"Testco D-525", false, true},
                                              {"Testco Tiny", false, false},
                                              {"letter-35", true, false},
                                              {"a4-525", false, true}}) {
        EXPECT_EQ(!line_of(fits_35, name).empty(), in_35) << name;
        EXPECT_EQ(!line_of(fits_525, name).empty(), in_525) << name;
    }
}

}  // namespace
