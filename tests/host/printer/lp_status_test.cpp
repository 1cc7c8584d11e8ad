/*
 * Checks how the status lines of a Linux lp device become a DeviceFault and the words for the
 * error screen. A table feeds the same status value to both functions, so a fault and its words
 * are checked together. The last test uses a device that cannot report printer status at all.
 */
#include "host/printer/lp_status.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>

#include "host/system/unique_fd.hpp"
#include "tests/kit/case_names.hpp"

namespace {

using machine::DeviceFault;

struct StatusCase {
    const char* what;
    int status;
    DeviceFault fault;
    std::string_view words;  // on the error screen's detail line
};

// A ready printer: selected, no error (the error line is active low), not
// busy (the busy line is inverted).
constexpr int ready = LP_PSELECD | LP_PERRORP | LP_PBUSY;

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.what;
}

class LpStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(LpStatusTest, MapsStatusLinesToFault)
{
    EXPECT_EQ(host::fault_from_lp_status(GetParam().status), GetParam().fault);
    EXPECT_EQ(host::lp_status_words(GetParam().status), GetParam().words);
}

// Several lines can be wrong at once, and the rows fix which one is told: paper out comes before
// off line, and off line before an error. With status 0 the paper line is clear and the printer is
// not selected, so it counts as off line.
INSTANTIATE_TEST_SUITE_P(
    StatusLines, LpStatusTest,
    testing::Values(StatusCase{"ready", ready, DeviceFault::none, ""},
                    StatusCase{"ready while busy", LP_PSELECD | LP_PERRORP, DeviceFault::none, ""},
                    StatusCase{"ready with acknowledge", ready | LP_PACK, DeviceFault::none, ""},
                    StatusCase{"paper out", ready | LP_POUTPA, DeviceFault::out_of_paper, "paper out"},
                    StatusCase{"paper out, off line and in error", LP_POUTPA, DeviceFault::out_of_paper, "paper out"},
                    StatusCase{"off line", LP_PERRORP | LP_PBUSY, DeviceFault::printer_not_ready, "off line"},
                    StatusCase{"off line and in error", LP_PBUSY, DeviceFault::printer_not_ready, "off line"},
                    StatusCase{"in error", LP_PSELECD | LP_PBUSY, DeviceFault::write_fault, "printer error"},
                    StatusCase{"no lines at all", 0, DeviceFault::printer_not_ready, "off line"}),
    test_kit::CaseName());

TEST(LpStatusRead, DriversWithoutPrinterStatusAnswerNothing)
{
    const host::UniqueFd null_device(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(null_device.valid());
    EXPECT_FALSE(host::read_lp_status(null_device.get()).has_value());
    // An absent status counts as no fault, not as a printer that is off line.
    EXPECT_EQ(host::reported_printer_fault(null_device.get()).fault, DeviceFault::none);
}

}  // namespace
