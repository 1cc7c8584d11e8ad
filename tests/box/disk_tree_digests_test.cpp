// The digests of a disk's files: each file read once through its drive, the
// reading of one disk held to its bound, a file that cannot be read whole
// noted and left without one.
#include <gtest/gtest.h>

#include "box/disk_tree.hpp"
#include "machine/dos_attributes.hpp"
#include "machine/memory_drive_bay.hpp"
#include "machine/short_name.hpp"

namespace {

machine::DirectoryEntry file_of(const std::string& name, std::uint32_t size)
{
    return {machine::short_name(name), machine::attribute::archive, 0, 0, size};
}

constexpr std::string_view sha256_of_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(FileDigests, StopAtTheBoundOfADiskAndNoteWhatWasLeft)
{
    machine::MemoryDriveBay bay;
    auto& disk = bay.disks[1];
    disk.entries = {file_of("A.TXT", 3), file_of("BIG.BIN", 10), file_of("B.TXT", 3), file_of("GONE.TXT", 2)};
    disk.contents = {
        {"A.TXT", {'a', 'b', 'c'}}, {"BIG.BIN", std::vector<std::uint8_t>(10, 'x')}, {"B.TXT", {'a', 'b', 'c'}}};
    auto opened = bay.open(1);
    ASSERT_TRUE(opened.drive);
    const auto tree = opened.drive->whole_tree();
    ASSERT_TRUE(tree.ok());
    std::vector<std::string> notes;
    const auto digests = box::file_digests(*opened.drive, tree.value, notes, 8);
    EXPECT_EQ(digests, (std::vector<std::string>{std::string(sha256_of_abc), "", std::string(sha256_of_abc), ""}));
    EXPECT_EQ(notes, (std::vector<std::string>{"GONE.TXT: its bytes cannot be read whole (no such file)",
                                               "1 file(s) without a digest: past the 8 bytes read for the digests "
                                               "of a disk"}));
}

}  // namespace
