// The absolute name of a path a station was given: "." and ".." resolved
// where the host resolves them, the last name as given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "host/system/absolute_name.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

TEST(AbsoluteName, ResolvesDotsFromTheCurrentFolderAndKeepsTheLastNameAsGiven)
{
    const test_kit::TempFolder tmp;
    const fs::path root = fs::canonical(tmp.path());
    fs::create_directories(root / "desk1");
    fs::create_directories(root / "box");
    fs::create_directories(root / "far" / "inner");
    test_kit::write_bytes(root / "box" / "disk02.img", "x");
    fs::create_symlink(root / "box" / "disk02.img", root / "box" / "named.img");
    // A ".." after a link to a folder goes where the host goes: the link's
    // target's parent, not the folder of the link.
    fs::create_directory_symlink(root / "far" / "inner", root / "desk1" / "deep");
    test_kit::write_bytes(root / "far" / "there.img", "y");
    const fs::path start = fs::current_path();
    fs::current_path(root / "desk1");
    struct Case {
        fs::path given;
        fs::path named;
    };
    const Case cases[] = {
        {"../desk1/../box/disk02.img", root / "box" / "disk02.img"},
        {"./../box/./disk02.img", root / "box" / "disk02.img"},
        {"../box/named.img", root / "box" / "named.img"},
        {"deep/../there.img", root / "far" / "there.img"},
        {"../box/missing.img", root / "box" / "missing.img"},
        {"../gone/../box/x.img", root / "box" / "x.img"},
        {"../box/", root / "box"},
        {"..", root},
        {root / "box" / "disk02.img", root / "box" / "disk02.img"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::absolute_name(c.given), c.named) << c.given;
    }
    fs::current_path(start);
}

// A device node is named as given, and a link to one too, never its target.
TEST(AbsoluteName, ADeviceAndALinkToOneStayTheirNames)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes device nodes";
    }
    const test_kit::TempFolder tmp;
    const fs::path root = fs::canonical(tmp.path());
    ASSERT_EQ(::mknod((root / "fd0").c_str(), S_IFBLK | 0600, makedev(2, 0)), 0);
    fs::create_symlink(root / "fd0", root / "floppy");
    EXPECT_EQ(host::absolute_name(root / "." / "fd0"), root / "fd0");
    EXPECT_EQ(host::absolute_name(root / "floppy"), root / "floppy");
}

}  // namespace
