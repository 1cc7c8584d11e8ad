#include "tests/labels/paper_feed.hpp"
#include "tests/kit/case_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The reader of paper movement that the label tests rely on.
struct FeedCase {
    std::string bytes;
    int fed;
};

class EpsonPaperFeedReader : public ::testing::TestWithParam<FeedCase> {};

TEST_P(EpsonPaperFeedReader, CountsEveryLineFeedAtTheSpacingInForce)
{
    EXPECT_EQ(label_testing::epson_paper_feed(GetParam().bytes), GetParam().fed);
}

INSTANTIATE_TEST_SUITE_P(Table, EpsonPaperFeedReader,
                         ::testing::Values(FeedCase{"\r\n"s, 12},  // 1/6 inch at power-on
                                           FeedCase{"\x1b\x30"
                                                    "AB\r\n\r\n"s,
                                                    18},                                     // ESC 0
                                           FeedCase{"\x1b\x41\x05\n\x1b\x32\n"s, 17},        // ESC A 5, ESC 2
                                           FeedCase{"\x1b\x41\x0a\x1b\x53\x00\x0f\n"s, 10},  // ESC S NUL is no feed
                                           FeedCase{"\x1b\x41\x05\x1b\x78\x30\n\x1b\x40\n\n"s,
                                                    29},  // ESC x 0 skipped, ESC @
                                           FeedCase{"\x1b\x41\x0a"s
                                                    "X\x0a"s,
                                                    10}),
                         [](const auto& test_case) {
                             return test_kit::numbered(test_case.index, "feeds " + std::to_string(test_case.param.fed));
                         });  // the parameter 10 is not an LF

}  // namespace
