// A rewrite in place over a file that fails at a chosen step: the old bytes
// are put back, and only a failure of that too reports the old file lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "host/system/in_place_rewrite.hpp"

namespace {

// A file in memory whose steps (writes, resizes, syncs, counted from 1)
// fail from step `fail_from` on, for `fail_count` steps; a failing write
// has written half its bytes.
class FailingFile final : public host::RewritableFile {
public:
    FailingFile(std::string start, int fail_from, int fail_count)
        : bytes(std::move(start)), fail_from_(fail_from), fail_count_(fail_count)
    {
    }

    int write_at(std::uint64_t offset, std::span<const std::uint8_t> data) override
    {
        const bool fails = next_fails();
        const std::size_t count = fails ? data.size() / 2 : data.size();
        if (bytes.size() < offset + count) {
            bytes.resize(offset + count);
        }
        std::copy_n(data.begin(), count, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return fails ? ENOSPC : 0;
    }
    int resize(std::uint64_t size) override
    {
        if (next_fails()) {
            return EIO;
        }
        bytes.resize(size);
        return 0;
    }
    int sync() override { return next_fails() ? EIO : 0; }

    std::string bytes;

private:
    bool next_fails()
    {
        ++step_;
        return step_ >= fail_from_ && step_ < fail_from_ + fail_count_;
    }

    int step_ = 0;
    int fail_from_;
    int fail_count_;
};

std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct RewriteCase {
    std::string name;
    int fail_from;  // 1 write, 2 resize, 3 sync; 4 to 6 the same steps of putting the old bytes back
    int fail_count;
    int error;
    bool lost;
    std::optional<std::string> left;  // what the file holds, where it is whole
};

const std::string old_bytes = "\"J SMITH\",\"a\",\"E\"\r\n";
const std::string new_bytes = "\"A MUCH LONGER OWNER NAME\",\"b\",\"I\"\r\n";

class RewriteInPlace : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteInPlace, PutsTheOldBytesBackOrSaysTheyAreLost)
{
    const auto& c = GetParam();
    FailingFile file(old_bytes, c.fail_from, c.fail_count);
    const auto done = host::rewrite_in_place(file, bytes_of(old_bytes), bytes_of(new_bytes));
    EXPECT_EQ(done.error, c.error);
    EXPECT_EQ(done.old_file_lost, c.lost);
    if (c.left) {
        EXPECT_EQ(file.bytes, *c.left);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, RewriteInPlace,
                         ::testing::Values(RewriteCase{"AllWell", 99, 0, 0, false, new_bytes},
                                           RewriteCase{"WriteFails", 1, 1, ENOSPC, false, old_bytes},
                                           RewriteCase{"ResizeFails", 2, 1, EIO, false, old_bytes},
                                           RewriteCase{"SyncFails", 3, 1, EIO, false, old_bytes},
                                           RewriteCase{"WriteAndPuttingBackFail", 1, 2, ENOSPC, true, std::nullopt},
                                           RewriteCase{"SyncAndPuttingBackFail", 3, 4, EIO, true, std::nullopt}),
                         [](const auto& test_info) { return test_info.param.name; });

}  // namespace
