/*
 * Checks how numbers are turned into text and how text is fitted to a width. One table covers two
 * integer and two floating types, because the type decides the form: a float shows up to seven
 * digits and an exponent with E, a double up to sixteen and an exponent with D. The last test
 * repeats a few numbers under a locale with a decimal comma; locale and environment belong to the
 * whole process, so it puts them back.
 */
#include "console/number_form.hpp"

#include <gtest/gtest.h>

#include "tests/kit/case_names.hpp"
#include "tests/kit/temp_folder.hpp"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <variant>

namespace {

using Number = std::variant<std::int16_t, std::int32_t, float, double>;

struct NumberCase {
    Number value;
    std::string text;
};

class NumberForm : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberForm, ShowsSignPlaceAndDigits)
{
    const auto& [value, text] = GetParam();
    // visit hands over the value in the type it was stored with, and that type picks the
    // number_text called.
    EXPECT_EQ(std::visit([](auto x) { return console::number_text(x); }, value), text);
}

// A number that is not negative gets a blank in the sign's place, and no zero stands before the
// point. 1234566.5f has eight digits and goes up to 1234567, where rounding to even would give
// 1234566. The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit
// an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberForm,
    ::testing::Values(NumberCase{std::int32_t{362496}, " 362496"}, NumberCase{std::int16_t{-1}, "-1"},
                      NumberCase{std::int16_t{0}, " 0"}, NumberCase{std::int16_t{110}, " 110"},
                      NumberCase{0.25f, " .25"}, NumberCase{10000000.0f, " 1E+07"}, NumberCase{1457664.0, " 1457664"},
                      NumberCase{362496.0, " 362496"}, NumberCase{1.0f / 3.0f, " .3333333"},
                      NumberCase{123456789.0f, " 1.234568E+08"}, NumberCase{0.000001f, " .000001"},
                      NumberCase{1e-8f, " 1E-08"}, NumberCase{1234566.5f, " 1234567"},  // halves go up
                      NumberCase{-2.5, "-2.5"}, NumberCase{1e15, " 1000000000000000"}, NumberCase{1e16, " 1D+16"},
                      NumberCase{0.1, " .1"}, NumberCase{-0.0625, "-.0625"}, NumberCase{9999999.5f, " 1E+07"},
                      NumberCase{std::int32_t{-2147483647 - 1}, "-2147483648"}),
    [](const auto& test_case) { return test_kit::numbered(test_case.index, test_case.param.text); });

TEST(FitWidth, PadsOrCuts)
{
    EXPECT_EQ(console::fit_width("README", 8), "README  ");
    // Text that is too long loses its right end, so the result has the asked width in either case.
    EXPECT_EQ(console::fit_width("COMMANDXY", 8), "COMMANDX");
    EXPECT_EQ(console::fit_width("", 5), "     ");
}

}  // namespace

namespace {

// A German locale made for the test, so that it is there on any machine
// with the locale sources.
bool make_comma_locale(const std::filesystem::path& folder)
{
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // A missing tool and missing locale sources both end here, and the caller skips the test.
    // LOCPATH is set only after success and must be in place before setlocale looks for the name.
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    return true;
}

// The number form is the same whatever the user's locale says about the
// decimal point.
TEST(NumberFormLocale, CommaDecimalLocaleChangesNothing)
{
    const test_kit::TempFolder folder;
    // Copied into a string, as a later setlocale may overwrite the text it points to.
    const std::string before(std::setlocale(LC_NUMERIC, nullptr));
    if (!make_comma_locale(folder.path()) || std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    // All three texts are made before the locale is put back, and compared only afterwards.
    const std::string big = console::number_text(std::int32_t{362496});
    const std::string small = console::number_text(0.25f);
    const std::string huge = console::number_text(1e16);
    std::setlocale(LC_NUMERIC, before.c_str());
    ::unsetenv("LOCPATH");
    EXPECT_EQ(big, " 362496");
    EXPECT_EQ(small, " .25");
    EXPECT_EQ(huge, " 1D+16");
}

}  // namespace
