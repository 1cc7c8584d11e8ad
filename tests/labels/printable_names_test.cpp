// No control byte from a damaged disk or a hand-edited DSET reaches the
// printer: bytes 0-31 and DEL (127) of the names and of the owner's name
// print as "?", the PC's own characters 128-255 as they are. Each label
// must come out exactly as the one of the same names with "?" typed in.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "labels/single_label_layout.hpp"
#include "labels/two_label_layout.hpp"
#include "tests/labels/label_bench.hpp"

namespace {

using record::PrinterVariant;
using namespace std::string_literals;

struct Names {
    std::string first_name;  // label text of position 1
    std::string last_name;   // label text of position 7
    std::string owner;
};

const Names damaged{
    "A\x1b"
    "@\x07"
    "B   \x7fT\x01  ",
    "\x82T\xe9    \x9b\x9bX  ",
    "J\x1b"
    "E\x9b"
    "0m\x7fSMITH\x18"};
const Names typed_in{"A?@?B   ?T?  ", "\x82T\xe9    \x9b\x9bX  ",
                     "J?E\x9b"
                     "0m?SMITH?"};

std::string label_of(const std::string& program, PrinterVariant variant, const Names& names)
{
    const bool three_and_a_half = program == "tagscrsl";
    label_testing::LabelBench bench{three_and_a_half ? programs::tagscrsl_profile() : programs::tagscr21_profile()};
    bench.disk_of(7);
    bench.run.catalog.label_text[1] = names.first_name;
    bench.run.catalog.label_text[7] = names.last_name;
    bench.run.settings.owner_name = names.owner;
    if (three_and_a_half) {
        labels::print_label_35(bench.run, variant);
    } else {
        labels::print_label_525(bench.run, variant);
    }
    return bench.m.printed();
}

class PrintableNames : public ::testing::TestWithParam<std::tuple<std::string, PrinterVariant>> {};

TEST_P(PrintableNames, ControlBytesAndDeletePrintAsQuestionMarks)
{
    const auto& [program, variant] = GetParam();
    const std::string printed = label_of(program, variant, damaged);
    EXPECT_EQ(printed, label_of(program, variant, typed_in));
    EXPECT_NE(printed.find("J?E\x9b"
                           "0m?SMITH?\r\n"),
              std::string::npos)
        << "the owner's name";
}

INSTANTIATE_TEST_SUITE_P(Programs, PrintableNames,
                         ::testing::Combine(::testing::Values("tagscr21"s, "tagscrsl"s),
                                            ::testing::Values(PrinterVariant::ibm, PrinterVariant::epson)),
                         [](const auto& param_info) {
                             return std::get<0>(param_info.param) +
                                    (std::get<1>(param_info.param) == PrinterVariant::ibm ? "_ibm" : "_epson");
                         });

}  // namespace
