// The 3.5-inch program: three names to a line, one label of up to 90 names.
#include <array>

#include "labels/single_label_layout.hpp"
#include "programs/profiles/maker_texts.hpp"
#include "programs/profiles/profiles.hpp"

namespace programs {
namespace {

// The lengths are pinned because the second number of each line in exit_lines goes with them: 31 +
// 23/2 = 42.5, 16 + 55/2 = 43.5 and 17 + 52/2 = 43, so the three texts share a middle. A reworded
// text stops the build until its number is worked out again.
constexpr std::string_view exit_line_1 = "For 3.5-inch diskettes.";
constexpr std::string_view exit_line_2 = "Up to ninety file names on one self-adhesive disk label";
constexpr std::string_view exit_line_3 = "Comments and suggestions are most welcome; write to:";
static_assert(exit_line_1.size() == 23 && exit_line_2.size() == 55 && exit_line_3.size() == 52);

constexpr std::array exit_lines{
    record::PlacedText{10, 31, exit_line_1},   record::PlacedText{11, 16, exit_line_2},
    record::PlacedText{12, 17, exit_line_3},   record::PlacedText{14, 34, maker::name},
    record::PlacedText{15, 32, maker::street}, record::PlacedText{16, 28, maker::city},
};

// The limit of 90 is written three times: in printing_limit, in the message and as "ninety" in
// exit_line_2. Change them together, or the texts promise another number than the one set here.
const record::Profile profile{
    .program_name = "tagscrsl",
    .version_text = "2.SL",
    .first_credit_line = maker::first_credit_line,
    .second_credit_line = maker::second_credit_line,
    .rule_length = 39,
    .underline_sort_heading = false,
    .max_owner_name = 18,
    .entry_limit = std::nullopt,
    .printing_limit = 90,
    .printing_many_message = "PRINTING MAXIMUM 90 FILENAMES ON LABEL FOR 3.5 INCH DISK",
    .first_summary_end = " Bytes free.",
    .exit_thanks_row = 8,
    .exit_lines = exit_lines,
    .print_label = labels::print_label_35,
    .label = machine::LabelSize::three_and_a_half,
};

}  // namespace

// The reference is to a static object, so callers may keep it.
const record::Profile& tagscrsl_profile()
{
    return profile;
}

}  // namespace programs
