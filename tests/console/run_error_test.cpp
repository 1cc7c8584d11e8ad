/*
 * Checks the tables that turn host errno values and device faults into run-time error numbers, and
 * the texts that belong to those numbers. A host error is looked up together with the kind of file
 * access, while a device fault stands alone.
 */
#include "console/run_error.hpp"
#include "tests/kit/case_names.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using console::FileAccess;

// The access is part of the case because one errno can have two numbers: ENOENT is 53 when reading
// and 76 when writing, while EACCES is 75 both ways.
struct HostCase {
    int host_error;
    FileAccess access;
    int number;
};

class HostErrors : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostErrors, BecomeTheirRunTimeErrorNumbers)
{
    const auto& c = GetParam();
    EXPECT_EQ(console::error_for_host(c.host_error, c.access), c.number) << "errno " << c.host_error;
}

// Different errors may share a number: ENOSPC and EDQUOT are both 61, EIO and EPROTO both 57.
INSTANTIATE_TEST_SUITE_P(
    Table, HostErrors,
    ::testing::Values(HostCase{ENOENT, FileAccess::reading, 53}, HostCase{ENOENT, FileAccess::writing, 76},
                      HostCase{ENOSPC, FileAccess::writing, 61}, HostCase{EDQUOT, FileAccess::writing, 61},
                      HostCase{EROFS, FileAccess::writing, 70}, HostCase{EACCES, FileAccess::writing, 75},
                      HostCase{EACCES, FileAccess::reading, 75}, HostCase{EPERM, FileAccess::writing, 75},
                      HostCase{EPERM, FileAccess::reading, 75}, HostCase{EBUSY, FileAccess::writing, 70},
                      HostCase{EMFILE, FileAccess::writing, 67}, HostCase{ENOMEDIUM, FileAccess::reading, 71},
                      HostCase{EISDIR, FileAccess::reading, 75}, HostCase{ENOTDIR, FileAccess::reading, 76},
                      HostCase{ENOMEM, FileAccess::reading, 7}, HostCase{EIO, FileAccess::reading, 57},
                      HostCase{EPROTO, FileAccess::writing, 57}),
    [](const auto& test_case) {
        // Test names in a suite must differ, and ENOENT, EACCES and EPERM each occur twice, hence
        // the access at the end. strerrorname_np is a glibc extension that returns null for a
        // number it does not know, so a case needs a real errno.
        return std::string(strerrorname_np(test_case.param.host_error)) +
               (test_case.param.access == FileAccess::reading ? "_reading" : "_writing");
    });

TEST(DeviceFaults, BecomeTheirRunTimeErrorNumbers)
{
    using machine::DeviceFault;
    const std::pair<DeviceFault, int> table[] = {
        {DeviceFault::write_protected, 70},   {DeviceFault::unknown_unit, 68},      {DeviceFault::out_of_paper, 27},
        {DeviceFault::write_fault, 25},       {DeviceFault::drive_not_ready, 71},   {DeviceFault::unknown_media, 72},
        {DeviceFault::printer_not_ready, 24}, {DeviceFault::sharing_violation, 70}, {DeviceFault::general_failure, 57},
        {DeviceFault::disk_full, 61},         {DeviceFault::access_refused, 75},
    };
    for (const auto& [fault, number] : table) {
        EXPECT_EQ(console::error_for_fault(fault), number);
    }
}

TEST(ErrorTexts, ComeFromTheTable)
{
    EXPECT_EQ(console::error_text(24), "Device timeout");
    EXPECT_EQ(console::error_text(72), "Disk-media error");
    // A number without a text of its own gets this general one; the lookup does not fail.
    EXPECT_EQ(console::error_text(3), "Unprintable error");
}

}  // namespace
