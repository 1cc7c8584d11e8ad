// The label programs start with the C and C++ run-time libraries and
// ncurses alone: the drawing libraries of the picture targets come in only
// with the helper program, never at the programs' start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/kit/tmux_session.hpp"

namespace {

using test_kit::shell_output;

constexpr std::array allowed_libraries{
    std::string_view("libc.so"),
    std::string_view("libstdc++.so"),
    std::string_view("libm.so"),
    std::string_view("libgcc_s.so"),
    std::string_view("libncursesw.so"),
    std::string_view("libtinfo.so"),
    // the sanitizers' run-time libraries, in the sanitizer build
    std::string_view("libasan.so"),
    std::string_view("libubsan.so"),
};

std::vector<std::string> needed_libraries(const std::string& program)
{
    const std::string dynamic = shell_output("readelf -d '" + program + "'");
    const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(dynamic.begin(), dynamic.end(), needed); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

bool allowed(const std::string& library)
{
    return std::any_of(allowed_libraries.begin(), allowed_libraries.end(),
                       [&](std::string_view name) { return library.starts_with(name); });
}

TEST(LinkedLibraries, LabelProgramsNeedNoDrawingLibrary)
{
    if (shell_output("command -v readelf").empty()) {
        GTEST_SKIP() << "readelf (binutils) is not installed";
    }
    for (const char* name : {"tagscr21", "tagscrsl"}) {
        SCOPED_TRACE(name);
        const auto libraries = needed_libraries(test_kit::built_program(name).string());
        ASSERT_FALSE(libraries.empty()) << "readelf found no NEEDED entries";
        for (const auto& library : libraries) {
            EXPECT_TRUE(allowed(library)) << name << " needs " << library;
        }
    }
    const auto helper = needed_libraries(test_kit::built_program("tagscr-draw").string());
    EXPECT_TRUE(std::any_of(helper.begin(), helper.end(), [](const std::string& library) {
        return library.starts_with("libcairo.so");
    })) << "the helper is where the drawing is";
}

}  // namespace
