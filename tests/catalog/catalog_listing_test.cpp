/*
 * Drives the disk listing on an in-memory screen and checks the rows, the summary wording, the
 * colours and the order of the entries. The fixture's helpers put entries straight into the run's
 * catalogue and then list them in two steps: the entries are drawn as they stand, and the sort
 * follows only when the order text asks for one. Both steps work on the one ProgramRun, so
 * catalogue, screen and summary wording carry over from one call to the next. A test therefore
 * fills the disk before it lists, and fills it again to get the unsorted order back.
 */
#include "catalog/catalog_listing.hpp"

#include <gtest/gtest.h>

#include "console/number_form.hpp"
#include "flow/prompt_rules.hpp"
#include "tests/kit/program_run.hpp"

namespace {

using test_kit::ProgramRun;

class Listing : public ::testing::Test {
protected:
    ProgramRun p{programs::tagscr21_profile()};

    // Entries go in from index 1, and slot 0 is left alone. The widths 8 and 5 make up the
    // 13-character label: "ONE" and "A" give "ONE     A    ". Slots beyond the new count keep what
    // an earlier, longer call put there.
    void disk(const std::vector<std::pair<std::string, std::string>>& names, double bytes_free = 362496)
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            p.run.catalog.name_field[i + 1] = console::fit_width(names[i].first, 8);
            p.run.catalog.ext_field[i + 1] = console::fit_width(names[i].second, 5);
        }
        // An empty disk is entered as -1, not 0; the loop in labels then makes no pass.
        p.run.entry_count = names.empty() ? std::int16_t{-1} : static_cast<std::int16_t>(names.size());
        p.run.bytes_free = bytes_free;
    }

    void list(const std::string& order)
    {
        p.run.sort_order = order;
        // Clearing first lets the tests count rows from 1, with the summary right below the last
        // row of entries.
        p.con.clear_screen();
        catalog::show_catalog(p.run);
        if (catalog::sorts_by_name_or_extension(order)) {
            catalog::sort_catalog(p.run);
        }
    }

    // The helper disk never writes label_text, so these texts come from the listing or the sort
    // and show the order of the last one run.
    std::vector<std::string> labels() const
    {
        std::vector<std::string> texts;
        for (int i = 1; i <= p.run.entry_count; ++i) {
            texts.push_back(p.run.catalog.label_text[static_cast<std::size_t>(i)]);
        }
        return texts;
    }
};

TEST_F(Listing, UnsortedSevenEntriesFillSixToARowAndTheSummaryFollows)
{
    disk({{"ONE", "A"}, {"TWO", "B"}, {"THREE", "C"}, {"FOUR", "D"}, {"FIVE", "E"}, {"SIX", "F"}, {"SEVEN", "G"}});
    list("D");
    EXPECT_EQ(p.text_at(1, 1, 13), "ONE     A    ");
    // Six labels of 13 take 78 columns, so the sixth starts at 5 * 13 + 1 = 66. The two columns
    // left over stay blank and the seventh label goes to row 2.
    EXPECT_EQ(p.text_at(1, 66, 80), "SIX     F      ");
    EXPECT_EQ(p.text_at(2, 1, 14), "SEVEN   G     ");
    EXPECT_EQ(p.line(3), " 7 Files on this disk --- 362496  Bytes free");
    EXPECT_EQ(labels().back(), "SEVEN   G    ");
}

TEST_F(Listing, SortByNameOrByExtension)
{
    disk({{"B", "TXT"}, {"A", "TXT"}, {"C", ""}});
    list("n");
    EXPECT_EQ(labels(), (std::vector<std::string>{"A       TXT  ", "B       TXT  ", "C            "}));
    EXPECT_EQ(p.text_at(1, 1, 40), "A       TXT  B       TXT  C             ");
    EXPECT_EQ(p.line(2), " 3  files on this disk sorted by filename ---  362496 bytes free");

    // The sort has reordered the catalogue itself, so the entries are put back in their first
    // order before the next sort.
    disk({{"B", "TXT"}, {"A", "TXT"}, {"C", ""}});
    list("X");
    // An empty extension is five blanks and sorts ahead of "TXT". A and B have the same extension
    // and come out as A, B although they went in as B, A.
    EXPECT_EQ(labels(), (std::vector<std::string>{"C            ", "A       TXT  ", "B       TXT  "}));
    EXPECT_EQ(p.line(2), " 3  files on this disk sorted by filename extension ---  362496 bytes free");

    // Name order would put ABC first; DOC before EXE shows that the extension decides.
    disk({{"README", "DOC"}, {"ABC", "EXE"}});
    list("x");
    EXPECT_EQ(labels(), (std::vector<std::string>{"README  DOC  ", "ABC     EXE  "}));
}

TEST_F(Listing, OneEntryMakesNoComparisonAndKeepsTheOrderText)
{
    disk({{"ONLY", "ONE"}});
    list("N");
    EXPECT_EQ(p.line(2), " 1  files on this disk sorted ---  362496 bytes free");
    // Sorting two entries by name leaves its wording in the run. The one-entry sort by "X" that
    // follows compares nothing, so its summary still says "filename" and not "filename extension".
    disk({{"B", ""}, {"A", ""}});
    list("N");
    disk({{"ONLY", "ONE"}});
    list("X");
    EXPECT_EQ(p.line(2), " 1  files on this disk sorted by filename ---  362496 bytes free");
}

// Control bytes from a damaged disk are shown as "?", but the sort compares
// the names' own bytes: 01h comes before "#" (23h), though "?" (3Fh) would
// come after it, and 01h before 02h, though both show as "?".
TEST_F(Listing, NamesWithControlBytesSortByTheirBytesAndShowAsQuestionMarks)
{
    // The literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x01CD" would be read as one character out of range.
    disk({{"#AB", "TXT"},
          {"\x02"
           "X",
           "T\x1bT"},
          {"\x01"
           "CD",
           "TXT"},
          {"\x01"
           "X",
           "T\x1bT"}});
    list("D");
    EXPECT_EQ(p.line(1), "#AB     TXT  ?X      T?T  ?CD     TXT  ?X      T?T");
    list("N");
    EXPECT_EQ(labels(), (std::vector<std::string>{"\x01"
                                                  "CD     TXT  ",
                                                  "\x01"
                                                  "X      T\x1bT  ",
                                                  "\x02"
                                                  "X      T\x1bT  ",
                                                  "#AB     TXT  "}));
    EXPECT_EQ(p.line(1), "?CD     TXT  ?X      T?T  ?X      T?T  #AB     TXT");
}

// The first listing and the sort screen reach the terminal as they are
// drawn, before the sort and before the sorted listing.
TEST_F(Listing, EachScreenIsShownBeforeTheNextStep)
{
    std::vector<std::string> shown;  // rows 2 and 15 of each screen presented
    p.terminal.on_present = [&](const machine::TextScreen&) { shown.push_back(p.line(2) + "|" + p.line(15)); };
    disk({{"B", "TXT"}, {"A", "TXT"}});
    list("N");
    // Each text has one empty half: the listing has nothing on row 15, the sort screen nothing on
    // row 2. The sorted listing is not presented within this call, or a third text would be here.
    EXPECT_EQ(shown, (std::vector<std::string>{" 2 Files on this disk --- 362496  Bytes free|",
                                               "|           Sorting the Directory"}));
}

TEST_F(Listing, EmptyDiskShowsTheNoEntriesMessages)
{
    disk({});
    list("D");
    EXPECT_EQ(p.line(2), "No files/programs on this disk.");
    disk({});
    // The sort step runs with no entries too and puts its own message in place of the first one;
    // the two differ only in the full stop.
    list("N");
    EXPECT_EQ(p.row(1), std::string(80, ' '));
    EXPECT_EQ(p.line(2), "No files/programs on this disk");
}

TEST_F(Listing, HundredAndTenEntriesTakeNineteenRows)
{
    std::vector<std::pair<std::string, std::string>> names;
    // 110 entries are 18 full rows and two more, so row 19 ends at column 26 and the summary is on
    // row 20. The order is that of text, not of numbers: F100 comes before F2, and F99 is last.
    for (int i = 110; i >= 1; --i) {
        names.emplace_back("F" + std::to_string(i), "DAT");
    }
    disk(names);
    list("N");
    EXPECT_EQ(p.text_at(19, 1, 26), "F98     DAT  F99     DAT  ");
    EXPECT_EQ(p.text_at(19, 27, 80), std::string(54, ' '));
    EXPECT_EQ(p.text_at(20, 1, 5), " 110 ");
    const auto sorted = labels();
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
}

TEST_F(Listing, FirstListingSetsTheCapturedColoursBack)
{
    p.run.saved_foreground = 14;
    p.run.saved_background = 1;
    p.con.set_colors(7, 0);
    disk({{"A", ""}});
    list("D");
    p.con.put_text("x");
    // Background 1 times 16 plus foreground 14 is 1Eh. The 7 on 0 set before the listing would
    // have given 07h.
    EXPECT_EQ(p.attribute_at(3, 1), 0x1E);
}

TEST(ListingWording, ThreePointFiveInchSummaryEndsWithAFullStop)
{
    // The fixture is tied to the other profile, whose summary has no full stop, so this test makes
    // its own run and fills slot 1 by hand at the same widths.
    ProgramRun p{programs::tagscrsl_profile()};
    p.run.catalog.name_field[1] = "A       ";
    p.run.catalog.ext_field[1] = "     ";
    p.run.entry_count = 1;
    p.run.bytes_free = 362496;
    p.run.sort_order = "d";
    p.con.clear_screen();
    catalog::show_catalog(p.run);
    EXPECT_EQ(p.line(2), " 1 Files on this disk --- 362496  Bytes free.");
}

}  // namespace
