#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "host/system/loaded_library.hpp"

namespace {

#define ZLIB_PRESENT(X) X(version, zlibVersion) X(adler, adler32)
TAGSCR_FUNCTION_TABLE(ZlibPresent, ZLIB_PRESENT)

// crc32_z stands in for a function that a library of another version lacks:
// it is declared, and looked up under a name the library does not have.
#define zlib_function_of_another_version crc32_z
#define ZLIB_LACKING(X) X(version, zlibVersion) X(missing, zlib_function_of_another_version)
TAGSCR_FUNCTION_TABLE(ZlibLacking, ZLIB_LACKING)

TEST(LoadedLibrary, FillsEveryFunctionOrNamesWhatIsMissing)
{
    const host::LibraryFunctions<ZlibPresent> present("libz.so.1");
    ASSERT_NE(present.get(), nullptr) << present.problem();
    EXPECT_STREQ(present.get()->version(), ZLIB_VERSION);
    EXPECT_EQ(present.get()->adler(1, nullptr, 0), 1U);
    EXPECT_EQ(present.problem(), "");

    const host::LibraryFunctions<ZlibPresent> absent("libnot-a-library.so.9");
    EXPECT_EQ(absent.get(), nullptr);
    EXPECT_NE(absent.problem().find("libnot-a-library.so.9"), std::string::npos) << absent.problem();

    const host::LibraryFunctions<ZlibLacking> lacking("libz.so.1");
    EXPECT_EQ(lacking.get(), nullptr);
    EXPECT_EQ(lacking.problem(), "libz.so.1: no function zlib_function_of_another_version");
}

}  // namespace
