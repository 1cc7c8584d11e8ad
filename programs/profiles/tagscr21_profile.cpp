// The 5.25-inch program: five names to a line, up to 110 entries, a second
// label above 55.
#include <array>

#include "labels/two_label_layout.hpp"
#include "programs/profiles/maker_texts.hpp"
#include "programs/profiles/profiles.hpp"

namespace programs {
namespace {

constexpr std::string_view exit_line_1 = "Catalogue your 5.25-inch floppies with one label.";
constexpr std::string_view exit_line_2 = "Please send your comments and suggestions to us:";
// A rewording that changes either length stops the build here, so its column below gets checked
// again.
static_assert(exit_line_1.size() == 49 && exit_line_2.size() == 48);

// Row, column, text: counted from 1 on an 80-column screen, the 26-character city at 28 ends at
// 53, leaving 27 free on either side.
constexpr std::array exit_lines{
    record::PlacedText{11, 16, exit_line_1}, record::PlacedText{12, 16, exit_line_2},
    record::PlacedText{14, 34, maker::name}, record::PlacedText{15, 32, maker::street},
    record::PlacedText{16, 28, maker::city},
};

// launch() checks and holds sheets by label while print_label prints, so change the two together.
// Initialisers must keep record::Profile's field order.
const record::Profile profile{
    .program_name = "tagscr21",
    .version_text = "2.01",
    .first_credit_line = maker::first_credit_line,
    .second_credit_line = maker::second_credit_line,
    .rule_length = 63,
    .underline_sort_heading = true,
    .max_owner_name = 23,
    .entry_limit = 110,
    .printing_limit = 55,
    .printing_many_message = "PRINTING TWO LABELS",
    .first_summary_end = " Bytes free",
    .exit_thanks_row = 9,
    .exit_lines = exit_lines,
    .print_label = labels::print_label_525,
    .label = machine::LabelSize::five_and_a_quarter,
};

}  // namespace

// The object lasts for the whole run, so program_profiles() can hand out its address.
const record::Profile& tagscr21_profile()
{
    return profile;
}

}  // namespace programs
