// Where the label programs find tagscr-draw: in the helper folder of an
// installed tree, relative to the program's folder, else beside the program
// as in the build tree; only an executable regular file counts.
#include "host/printer/drawing_helper_lookup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Runs host::find_drawing_helper_from on small trees built on disk. A table gives for each case
// which helpers to lay out and which place should win; the fixture creates them in a scratch
// folder, and the test compares the path found with the one expected. A separate test checks the
// form of the helper folder's name without touching the disk.
enum class Place { installed, beside };
// A folder normally has execute bits as well, so a lookup that went by permissions alone would
// take it for a program.
enum class Kind { program, plain_file, folder };

struct Helper {
    Place place;
    Kind kind;
};

struct LookupCase {
    const char* name;
    std::vector<Helper> helpers;
    std::optional<Place> found;
};

class DrawingHelperLookup : public ::testing::TestWithParam<LookupCase> {
protected:
    // The programs' folder of a tree under the scratch folder: STAGE/bin.
    [[nodiscard]] fs::path programs() const { return root.path() / "stage" / "bin"; }

    [[nodiscard]] fs::path place(Place which) const
    {
        // The helper folder begins with "..", so the joined path is folded by name: stage/bin/../x
        // becomes stage/x. Paths compare name by name, so the lookup has to return the folded form
        // too.
        return which == Place::installed ? (programs() / host::drawing_helper_folder).lexically_normal() : programs();
    }

    void make(const Helper& helper) const
    {
        const auto path = place(helper.place) / "tagscr-draw";
        fs::create_directories(path.parent_path());
        if (helper.kind == Kind::folder) {
            fs::create_directory(path);
            return;
        }
        std::ofstream(path) << "#!/bin/sh\n";
        // Replaces the whole mode, so the umask at creation has no say. The stream above is a
        // temporary and has closed the file by now.
        fs::permissions(
            path, helper.kind == Kind::program ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }

    test_kit::TempFolder root;
};

TEST_P(DrawingHelperLookup, FindsTheFirstPlaceThatHoldsTheHelper)
{
    const auto& param = GetParam();
    // Needed for the case without helpers, where make is not called.
    fs::create_directories(programs());
    for (const auto& helper : param.helpers) {
        make(helper);
    }
    const auto found = host::find_drawing_helper_from(programs());
    if (param.found) {
        EXPECT_EQ(found, place(*param.found) / "tagscr-draw");
    } else {
        EXPECT_EQ(found, std::nullopt);
    }
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores. In installed_before_beside the losing helper is made first, so the order
// of creation cannot explain the result.
INSTANTIATE_TEST_SUITE_P(
    Table, DrawingHelperLookup,
    ::testing::Values(LookupCase{"installed", {{Place::installed, Kind::program}}, Place::installed},
                      LookupCase{"built", {{Place::beside, Kind::program}}, Place::beside},
                      LookupCase{"installed_before_beside",
                                 {{Place::beside, Kind::program}, {Place::installed, Kind::program}},
                                 Place::installed},
                      LookupCase{"installed_not_executable",
                                 {{Place::installed, Kind::plain_file}, {Place::beside, Kind::program}},
                                 Place::beside},
                      LookupCase{"installed_a_folder",
                                 {{Place::installed, Kind::folder}, {Place::beside, Kind::program}},
                                 Place::beside},
                      LookupCase{"nowhere", {}, std::nullopt},
                      LookupCase{"neither_executable",
                                 {{Place::installed, Kind::plain_file}, {Place::beside, Kind::folder}},
                                 std::nullopt}),
    [](const auto& each) { return std::string(each.param.name); });

TEST(DrawingHelperLookupFolder, LiesInThePackagesOwnFolderBesideTheProgramsFolder)
{
    const fs::path folder(host::drawing_helper_folder);
    // Joining an absolute path with `/` would throw away the programs' folder in front of it.
    EXPECT_TRUE(folder.is_relative()) << folder;
    EXPECT_EQ(folder.filename(), "disk-tagscriber") << folder;
    EXPECT_EQ(*folder.begin(), "..") << folder;
}

}  // namespace
