/*
 * Reads directories and free space from in-memory disks and checks the count returned, the
 * catalogue fields filled in, the free bytes and the error numbers raised for device faults. A
 * test first sets up a drive by number, 1 for A and 2 for B, and then calls the reader with the
 * drive's letter. A fault set on a disk stays until it is changed, so the order of steps matters
 * in the fault test.
 */
#include "catalog/directory_reader.hpp"

#include <gtest/gtest.h>

#include "console/run_error.hpp"
#include "tests/kit/disk_entries.hpp"
#include "tests/kit/program_run.hpp"
#include "tests/kit/run_errors.hpp"

namespace {

using test_kit::error_of;

using machine::DeviceFault;
using test_kit::file_entry;
using test_kit::ProgramRun;

class DirectoryReader : public ::testing::Test {
protected:
    ProgramRun p{programs::tagscrsl_profile()};

    // Asking for a drive here is enough to put an empty disk in it. The fault test never asks for
    // drive 2, so B has none.
    machine::MemoryDisk& disk_in(int drive) { return p.drives.disks[drive]; }
};

TEST_F(DirectoryReader, CountIsOneMoreThanTheEntriesOrZero)
{
    disk_in(1);
    EXPECT_EQ(catalog::read_directory(p.run, "A", "*.*"), 0);
    disk_in(2).entries = {file_entry("COMMAND.COM", 25307)};
    EXPECT_EQ(catalog::read_directory(p.run, "b", "*.*"), 2);
    EXPECT_EQ(p.run.catalog.name_field[1], "COMMAND ");
    EXPECT_EQ(p.run.catalog.size_field[1], "  25307  ");
    // The entry was given only a name and a size, so date and time are the test kit's default
    // stamp.
    EXPECT_EQ(p.run.catalog.date_text[1], " 3-05-88");
    EXPECT_EQ(p.run.catalog.time_text[1], " 9:05a");
}

TEST_F(DirectoryReader, EntriesComeInDirectoryOrderUpToTheCatalogueCapacity)
{
    auto& disk = disk_in(1);
    for (int i = 0; i < 140; ++i) {
        disk.entries.push_back(file_entry("F" + std::to_string(i) + ".TXT"));
    }
    // 128 entries fit and the count is one more. The 12 left over are dropped without an error.
    EXPECT_EQ(catalog::read_directory(p.run, "a", "*.*"), 129);
    EXPECT_EQ(p.run.catalog.name_field[1], "F0      ");
    EXPECT_EQ(p.run.catalog.name_field[128], "F127    ");
}

TEST_F(DirectoryReader, FreeSpaceIsTheProductOfTheThreeFigures)
{
    disk_in(1).free_space = {2, 354, 512};
    // 2 * 354 * 512 = 362496.
    EXPECT_EQ(catalog::query_free_space(p.run, "A:"), 362496.0);
    disk_in(2).free_space = {64, 32767, 512};
    EXPECT_EQ(catalog::query_free_space(p.run, "b:"), 64.0 * 32767 * 512);
}

TEST_F(DirectoryReader, FaultsBecomeRunTimeErrors)
{
    disk_in(1).open_fault = DeviceFault::drive_not_ready;
    EXPECT_EQ(error_of([&] { (void)catalog::query_free_space(p.run, "A:"); }), 71);
    disk_in(1).open_fault = DeviceFault::unknown_media;
    EXPECT_EQ(error_of([&] { (void)catalog::read_directory(p.run, "A", "*.*"); }), 72);
    // The open fault has to go first, or the query would stop there and never reach the free-space
    // fault.
    disk_in(1).open_fault = DeviceFault::none;
    disk_in(1).free_space_fault = DeviceFault::general_failure;
    EXPECT_EQ(error_of([&] { (void)catalog::query_free_space(p.run, "A:"); }), 57);
    disk_in(1).entries = {file_entry("A"), file_entry("B")};
    disk_in(1).search_fault = DeviceFault::general_failure;
    disk_in(1).search_fault_at = 1;
    EXPECT_EQ(error_of([&] { (void)catalog::read_directory(p.run, "A", "*.*"); }), 57);
    // Nothing wired to B.
    EXPECT_EQ(error_of([&] { (void)catalog::query_free_space(p.run, "B:"); }), 71);
    EXPECT_EQ(error_of([&] { (void)catalog::read_directory(p.run, "b", "*.*"); }), 71);
}

// A hand-edited DSET may name a letter that is no drive of this machine: its
// first search fails at once, as on an empty disk, with nothing free.
TEST_F(DirectoryReader, LetterOfNoDriveReadsAsAnEmptyDisk)
{
    // "@" is the character just before "A", and the empty text makes the query see ":" alone. None
    // of these raises an error, whereas B, a drive without a disk, gives 71.
    for (const std::string letter : {"C", "c", "Z", "@", "1", ""}) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(catalog::query_free_space(p.run, letter + ":"), 0.0);
        EXPECT_EQ(catalog::read_directory(p.run, letter, "*.*"), 0);
    }
}

}  // namespace
