// The reading child's private folder: made under $TMPDIR, else /tmp (named
// so that it still holds after a change of folder), and gone with all it
// holds.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "host/drives/private_folder.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// $TMPDIR set for one test, and put back after it.
class TmpdirSetting {
public:
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // no longer hold it afterwards.
    explicit TmpdirSetting(const std::string& value)
    {
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    // An empty old_ means the variable was not set at all, which is not the same as set to
    // nothing, so it is removed again.
    ~TmpdirSetting()
    {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // A copy would put the variable back a second time, perhaps in the middle of another test.
    TmpdirSetting(const TmpdirSetting&) = delete;
    TmpdirSetting& operator=(const TmpdirSetting&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(PrivateFolder, IsMadeUnderTmpdirAndGoesWithAllItHolds)
{
    const test_kit::TempFolder tmp;
    const TmpdirSetting setting(tmp.path().string());
    // Lives outside the block, so the path can still be looked up once the folder object is gone.
    fs::path made;
    {
        const host::PrivateFolder folder("tagscr-test");
        ASSERT_TRUE(folder.made()) << std::strerror(folder.error());
        made = folder.path();
        EXPECT_EQ(made.parent_path(), tmp.path());
        // Found at position 0 means "starts with"; what follows the last dash is left open.
        EXPECT_EQ(made.filename().string().rfind("tagscr-test-", 0), 0u) << made;
        // Exactly mode 0700: the owner may do everything, group and others nothing.
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        // A file inside a subfolder makes sure the removal goes down the tree, as a plain rmdir
        // would fail here.
        fs::create_directory(made / "inner");
        test_kit::write_bytes(made / "inner" / "unpacked", "bytes");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(PrivateFolder, FromARelativeTmpdirIsNamedFromTheRoot)
{
    const test_kit::TempFolder tmp;
    const fs::path start = fs::current_path();
    // The working folder belongs to the whole process, so it is noted first and put back below.
    fs::current_path(tmp.path());
    fs::create_directory("relative");
    {
        const TmpdirSetting setting("relative");
        const host::PrivateFolder folder("tagscr-test");
        ASSERT_TRUE(folder.made());
        EXPECT_EQ(folder.path().parent_path(), tmp.path() / "relative");
    }
    // Goes back before tmp is removed at the end of the test, so the process is not left standing
    // in a deleted folder.
    fs::current_path(start);
    EXPECT_TRUE(fs::is_empty(tmp.path() / "relative"));
}

TEST(PrivateFolder, UnderTmpWhenTmpdirIsNoFolder)
{
    const test_kit::TempFolder tmp;
    // No folder can be made below a plain file, which forces the fallback.
    test_kit::write_bytes(tmp / "file", "not a folder");
    const TmpdirSetting setting((tmp / "file").string());
    const host::PrivateFolder folder("tagscr-test");
    ASSERT_TRUE(folder.made()) << std::strerror(folder.error());
    EXPECT_EQ(folder.path().parent_path(), fs::path("/tmp"));
}

}  // namespace
