// The whole tree of a disk: images made by mtools read back folder by folder,
// damaged folders built slot by slot (each within its bound, with a note of
// what could not be read), and host folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/drives/host_drive_bay.hpp"
#include "host/drives/image_drive.hpp"
#include "host/drives/sector_source.hpp"
#include "machine/dos_attributes.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace attribute = machine::attribute;

// Keeps the order of the tree, so that a comparison checks the order of the walk along with the
// names.
std::vector<std::string> paths_of(const machine::DiskTree& tree)
{
    std::vector<std::string> paths;
    for (const auto& entry : tree.entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

// The pointer leads into `tree`, so it is good only while that tree lives unchanged. The path must
// match exactly, with backslashes between folders; otherwise the result is null.
const machine::TreeEntry* entry_at(const machine::DiskTree& tree, const std::string& path)
{
    for (const auto& entry : tree.entries) {
        if (entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

// Runs the command through the shell and is true only for exit status 0. The output is thrown away
// and nothing is quoted here, so callers put quotes round their own paths.
bool mtools(const std::string& command)
{
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts each test with a freshly formatted disk image in its own temporary folder.
class MtoolsTree : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests do not fail on a
        // machine without mtools.
        if (!test_kit::mtools_available()) {
            GTEST_SKIP() << "mtools is not installed";
        }
        // -C creates the image file. The label given with -v takes a slot in the root and comes
        // back later as the entry TREEDISK.
        ASSERT_TRUE(mtools("mformat -C -i '" + image() + "' -f 1440 -v TREEDISK ::"));
    }

    // The content travels through one host file, overwritten on each call, which mcopy then copies
    // to the disk. A failed ASSERT leaves this helper but not the test that called it.
    void put(const std::string& disk_name, const std::string& content) const
    {
        const auto host_file = folder_ / "content";
        std::ofstream(host_file, std::ios::binary) << content;
        ASSERT_TRUE(mtools("mcopy -i '" + image() + "' '" + host_file.string() + "' '::" + disk_name + "'"));
    }
    void make_folder(const std::string& disk_name) const
    {
        ASSERT_TRUE(mtools("mmd -i '" + image() + "' '::" + disk_name + "'"));
    }

    [[nodiscard]] std::string image() const { return (folder_ / "disk.img").string(); }

    test_kit::TempFolder folder_;
};

TEST_F(MtoolsTree, EveryFolderIsReadWithItsPathsAttributesAndBytes)
{
    put("COMMAND.COM", std::string(3000, 'c'));
    make_folder("GAMES");
    make_folder("GAMES/DOOM");
    // 70000 bytes need 137 clusters of 512 bytes, so reading the file back has to follow a long
    // chain.
    put("GAMES/DOOM/DOOM.EXE", std::string(70000, 'd'));
    put("GAMES/README.TXT", "read me");
    make_folder("UTILS");
    // The long name is expected back as its short form, LONGNA~1.TXT.
    put("UTILS/Long Name.txt", "long");
    ASSERT_TRUE(mtools("mattrib -i '" + image() + "' +h +r ::GAMES/README.TXT"));

    auto opened = host::HostDriveBay(folder_ / "disk.img", std::nullopt).open(1);
    ASSERT_EQ(opened.fault, machine::DeviceFault::none);
    ASSERT_TRUE(opened.drive->walks_tree());
    const auto tree = opened.drive->whole_tree();
    ASSERT_TRUE(tree.ok()) << tree.detail;
    // The walk goes level by level: first the whole root, then what lies in GAMES and UTILS, and
    // last the content of GAMES\DOOM. The folder entries come before the entries inside them.
    EXPECT_EQ(paths_of(tree.value),
              (std::vector<std::string>{"TREEDISK", "COMMAND.COM", "GAMES", "UTILS", "GAMES\\DOOM", "GAMES\\README.TXT",
                                        "UTILS\\LONGNA~1.TXT", "GAMES\\DOOM\\DOOM.EXE"}));
    // The first four entries are the root: the label, COMMAND.COM, GAMES and UTILS.
    EXPECT_EQ(tree.value.root_count, 4u);
    EXPECT_TRUE(tree.value.notes.empty());
    EXPECT_FALSE(tree.value.entry_bound_reached);
    EXPECT_FALSE(tree.value.depth_bound_reached);

    const auto* readme = entry_at(tree.value, "GAMES\\README.TXT");
    ASSERT_NE(readme, nullptr);
    // The mask leaves other bits, such as archive, out of the comparison.
    EXPECT_EQ(readme->entry.attributes & (attribute::hidden | attribute::read_only),
              attribute::hidden | attribute::read_only);
    EXPECT_NE(entry_at(tree.value, "GAMES\\DOOM")->entry.attributes & attribute::directory, 0);

    const auto* doom = entry_at(tree.value, "GAMES\\DOOM\\DOOM.EXE");
    ASSERT_NE(doom, nullptr);
    EXPECT_EQ(doom->entry.size, 70000u);
    // The second argument is the most bytes to give back; 1 << 20 is well above 70000, so the file
    // comes whole.
    const auto bytes = opened.drive->file_bytes(*doom, 1 << 20);
    ASSERT_TRUE(bytes.ok()) << bytes.detail;
    EXPECT_TRUE(bytes.value.whole);
    EXPECT_EQ(bytes.value.bytes, std::vector<std::uint8_t>(70000, 'd'));

    // Reaching the limit is no error: the read succeeds with 100 bytes and `whole` is false.
    const auto cut = opened.drive->file_bytes(*doom, 100);
    ASSERT_TRUE(cut.ok());
    EXPECT_FALSE(cut.value.whole);
    EXPECT_EQ(cut.value.bytes.size(), 100u);
}

// The root as the tree gives it is the root as a search lists it.
TEST_F(MtoolsTree, TheRootKeepsTheSearchOrder)
{
    // The names are written out of alphabetical order, so a tree that sorted its root would differ
    // from the search.
    for (const char* name : {"ZED.TXT", "ALPHA.TXT", "MID.TXT"}) {
        put(name, "x");
    }
    make_folder("SUB");
    // Deleting a file leaves a used-up slot in the middle of the root, which both ways of listing
    // must pass over.
    ASSERT_TRUE(mtools("mdel -i '" + image() + "' ::ALPHA.TXT"));
    put("SUB/INNER.TXT", "y");

    auto opened = host::HostDriveBay(folder_ / "disk.img", std::nullopt).open(1);
    ASSERT_EQ(opened.fault, machine::DeviceFault::none);
    std::vector<std::string> searched;
    machine::FindRecord record{};
    // The search ends at the first call that fails or gives a non-zero value. `record` carries the
    // position from one call to the next, so the same object must be handed to both functions.
    for (auto found = opened.drive->find_first("*.*", 0x3F, record); found.ok() && found.value == 0;
         found = opened.drive->find_next(record)) {
        // The name in the record is read as text up to its zero byte.
        searched.emplace_back(reinterpret_cast<const char*>(&record[machine::find_record_offset::name]));
    }
    const auto tree = opened.drive->whole_tree();
    ASSERT_TRUE(tree.ok());
    const auto paths = paths_of(tree.value);
    // This stops the test on a mismatch, before the next line takes that many paths from the front
    // of the tree.
    ASSERT_EQ(tree.value.root_count, searched.size());
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + static_cast<long>(searched.size())), searched);
    EXPECT_EQ(paths.back(), "SUB\\INNER.TXT");
}

// A 1.44M disk whose folders are written cluster by cluster: cluster 2 on.
class DamagedDisk {
public:
    DamagedDisk() : builder_(test_kit::floppy_format("1.44M")) {}

    // A root entry (the builder gives it no clusters).
    DamagedDisk& root(std::string_view name11, std::uint8_t attributes, std::uint16_t first_cluster,
                      std::uint32_t size = 0)
    {
        // The slot states a first cluster but writes no FAT entry. The chain comes from folder(),
        // slots(), raw_cluster() or link().
        builder_.add_slot(test_kit::directory_slot(name11, attributes, size, 0, 0, first_cluster));
        return *this;
    }
    // A folder's cluster: "." and ".." then `slots`; its FAT entry ends the chain.
    DamagedDisk& folder(std::uint16_t cluster, std::uint16_t parent, const std::vector<test_kit::Slot>& slots)
    {
        // Names fill all 11 characters with spaces. A parent of 0 in ".." means the root, by the
        // convention of FAT.
        std::vector<test_kit::Slot> all{test_kit::directory_slot(".          ", attribute::directory, 0, 0, 0, cluster),
                                        test_kit::directory_slot("..         ", attribute::directory, 0, 0, 0, parent)};
        all.insert(all.end(), slots.begin(), slots.end());
        // `this->` is needed because the parameter `slots` hides the method of that name.
        return this->slots(cluster, all);
    }
    // A cluster of `all` as they are.
    DamagedDisk& slots(std::uint16_t cluster, const std::vector<test_kit::Slot>& all)
    {
        // A second call for the same cluster replaces the first. The cluster is also marked as the
        // end of its chain, so a different link() has to follow this call, not precede it.
        clusters_[cluster] = all;
        link(cluster, 0xFFF);
        return *this;
    }
    // Fills the whole cluster with one byte value, without "." or "..". For a cluster given both
    // ways this content wins, since build() writes it after the slots.
    DamagedDisk& raw_cluster(std::uint16_t cluster, std::uint8_t fill)
    {
        raw_[cluster] = fill;
        link(cluster, 0xFFF);
        return *this;
    }
    // Only notes the value; build() writes it to the FAT. The last call for a cluster counts, and
    // `next` must fit in 12 bits. For example, link(2, 2) after folder(2, ...) turns a finished
    // chain into a loop.
    DamagedDisk& link(std::uint16_t cluster, std::uint16_t next)
    {
        links_[cluster] = next;
        return *this;
    }
    // The image cut short after `bytes`, as a copy that broke off.
    DamagedDisk& cut_at(std::size_t bytes)
    {
        cut_ = bytes;
        return *this;
    }

    // Puts the noted changes on a fresh image from the builder and leaves the object as it was.
    // The cut comes last because the writes before it index into the full image.
    [[nodiscard]] std::vector<std::uint8_t> build() const
    {
        auto image = builder_.build();
        constexpr std::size_t cluster_size = 512;
        for (const auto& [cluster, slots] : clusters_) {
            // Data clusters are numbered from 2, so cluster 2 lies at the data offset itself and
            // cluster 3 lies 512 bytes after it.
            const std::size_t at = builder_.data_offset() + (cluster - 2) * cluster_size;
            // Zeroes after the last slot act as the end mark of a folder that does not fill its
            // cluster.
            std::fill_n(image.begin() + static_cast<long>(at), cluster_size, std::uint8_t{0});
            // A cluster holds 512 / 32 = 16 slots; more than that are dropped, so they cannot
            // spill into the next cluster.
            for (std::size_t i = 0; i < slots.size() && i < cluster_size / 32; ++i) {
                std::copy(slots[i].begin(), slots[i].end(), image.begin() + static_cast<long>(at + i * 32));
            }
        }
        for (const auto& [cluster, fill] : raw_) {
            const std::size_t at = builder_.data_offset() + (cluster - 2) * cluster_size;
            std::fill_n(image.begin() + static_cast<long>(at), cluster_size, fill);
        }
        // The second FAT begins 9 sectors after the first. Both get the same links, so the result
        // does not depend on which copy is read.
        for (const std::size_t fat : {builder_.fat_offset(), builder_.fat_offset() + 9 * 512}) {
            for (const auto& [cluster, next] : links_) {
                // Entries are 12 bits wide, one and a half bytes each: cluster 2 starts at byte 3
                // and cluster 3 at byte 4, sharing that byte.
                const std::size_t at = fat + cluster + cluster / 2;
                if (cluster % 2 == 0) {
                    // An even cluster has its low 8 bits in the first byte and its high 4 bits in
                    // the lower half of the second. The mask 0xF0 keeps the half that belongs to
                    // the next cluster.
                    image[at] = static_cast<std::uint8_t>(next & 0xFF);
                    image[at + 1] = static_cast<std::uint8_t>((image[at + 1] & 0xF0) | (next >> 8));
                } else {
                    // An odd cluster has its low 4 bits in the upper half of the shared byte and
                    // the rest in the next. For cluster 3 and 0xFF0, byte 4 gets 0 in its upper
                    // half and byte 5 becomes 0xFF.
                    image[at] = static_cast<std::uint8_t>((image[at] & 0x0F) | ((next & 0x0F) << 4));
                    image[at + 1] = static_cast<std::uint8_t>(next >> 4);
                }
            }
        }
        if (cut_ != 0) {
            image.resize(cut_);
        }
        return image;
    }

private:
    // 0 means that the image keeps its full length.
    std::size_t cut_ = 0;
    test_kit::FatImageBuilder builder_;
    std::map<std::uint16_t, std::vector<test_kit::Slot>> clusters_;
    std::map<std::uint16_t, std::uint8_t> raw_;
    std::map<std::uint16_t, std::uint16_t> links_;
};

// By default the file is empty and has no cluster, which is enough where only its name is looked
// at.
test_kit::Slot file_slot(std::string_view name11, std::uint32_t size = 0, std::uint16_t cluster = 0)
{
    return test_kit::directory_slot(name11, attribute::archive, size, 0, 0, cluster);
}
// The cluster is written as given, even one that is in use elsewhere or is the root's 0; the
// damaged cases rest on that.
test_kit::Slot folder_slot(std::string_view name11, std::uint16_t cluster)
{
    return test_kit::directory_slot(name11, attribute::directory, 0, 0, 0, cluster);
}

// Fifteen files after "." and "..": a cluster with no end mark in it.
std::vector<test_kit::Slot> full_cluster(char letter)
{
    std::vector<test_kit::Slot> slots;
    // The second letter runs from A to N. With the "." and ".." that folder() puts in front, these
    // slots make 16 and fill the 512 bytes, so a reader has to follow the FAT to learn whether the
    // folder goes on.
    for (int i = 0; i < 14; ++i) {
        slots.push_back(file_slot(std::string(1, letter) + static_cast<char>('A' + i) + "         "));
    }
    return slots;
}

// One damaged disk and the tree expected from it. `disk` is a function, so the image is built when
// its test runs and not while the cases are being registered. `last_path` is the last entry in
// level order, not the deepest slot written.
struct DamageCase {
    const char* what;
    std::function<DamagedDisk()> disk;
    std::size_t entries;
    std::string last_path;
    std::string note;  // words of the one note expected; empty: none
    bool depth_bound = false;
    bool entry_bound = false;
};

// gtest prints a parameter through this operator, so a failure shows the name of the case. It must
// stay in the namespace of DamageCase to be found.
std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.what;
}

class DamagedTree : public testing::TestWithParam<DamageCase> {};

// Damage below the root must not fail the mount or the walk: both succeed, and what went wrong
// shows only in the note and the two bound flags.
TEST_P(DamagedTree, GivesWhatCanBeReadAndANote)
{
    const DamageCase& c = GetParam();
    auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(c.disk().build()));
    ASSERT_EQ(opened.fault, machine::DeviceFault::none);
    const auto tree = opened.drive->whole_tree();
    ASSERT_TRUE(tree.ok()) << tree.detail;
    EXPECT_EQ(tree.value.entries.size(), c.entries);
    // Stops here for an empty tree, because back() on an empty vector is undefined.
    ASSERT_FALSE(tree.value.entries.empty());
    EXPECT_EQ(tree.value.entries.back().path, c.last_path);
    if (c.note.empty()) {
        // The text after `<<` is evaluated only on a failure, that is, when there is a first note
        // to read.
        EXPECT_TRUE(tree.value.notes.empty()) << tree.value.notes.front();
    } else {
        ASSERT_EQ(tree.value.notes.size(), 1u);
        EXPECT_NE(tree.value.notes.front().find(c.note), std::string::npos) << tree.value.notes.front();
    }
    EXPECT_EQ(tree.value.depth_bound_reached, c.depth_bound);
    EXPECT_EQ(tree.value.entry_bound_reached, c.entry_bound);
    EXPECT_LE(tree.value.entries.size(), machine::tree_entry_bound);
}

// Folders called D, each inside the one before. Level n lies in cluster n + 1 and its parent in
// cluster n, except that level 1 has the root, 0, as its parent. The last level holds LAST.TXT.
// With 31 levels the file is the 32nd entry and raises no note; with 32 the file would lie one
// level too deep, so the tree ends at the last folder.
DamagedDisk deep_disk(int levels)
{
    DamagedDisk disk;
    disk.root("D          ", attribute::directory, 2);
    for (int level = 1; level <= levels; ++level) {
        const auto cluster = static_cast<std::uint16_t>(level + 1);
        const auto parent = static_cast<std::uint16_t>(level == 1 ? 0 : level);
        disk.folder(cluster, parent,
                    level == levels ? std::vector<test_kit::Slot>{file_slot("LAST    TXT")}
                                    : std::vector<test_kit::Slot>{folder_slot("D          ", cluster + 1)});
    }
    return disk;
}

// `levels` counts the last part too: deep_path(3) gives D\D\D.
std::string deep_path(std::size_t levels, const std::string& last = "D")
{
    std::string path;
    for (std::size_t i = 1; i < levels; ++i) {
        path += "D\\";
    }
    return path + last;
}

// One folder whose chain of full clusters holds more entries than the bound.
DamagedDisk wide_disk()
{
    // The folder holds 14 + 1024 * 16 = 16398 files. The walk is expected to stop at F0102400.TXT,
    // the first file of the last cluster: 1 for WIDE, 14, 1023 * 16 and 1 more make 16384 entries.
    constexpr std::uint16_t clusters = 1025;
    DamagedDisk disk;
    // Only the first cluster of a folder has "." and "..", so the later ones are written with
    // slots().
    disk.root("WIDE       ", attribute::directory, 2).folder(2, 0, full_cluster('A'));
    for (std::uint16_t i = 1; i < clusters; ++i) {
        std::vector<test_kit::Slot> slots;
        for (int s = 0; s < 16; ++s) {
            // Room for the 11 characters of a slot name and the closing zero, as in F0102400TXT:
            // five digits for the cluster's index and two for the slot.
            std::array<char, 12> name{};
            std::snprintf(name.data(), name.size(), "F%05d%02dTXT", i, s);
            slots.push_back(file_slot(name.data()));
        }
        disk.slots(static_cast<std::uint16_t>(2 + i), slots);
    }
    // Joins the clusters only after they are all written, since slots() marks each one as the end
    // of a chain. The last, cluster 1026, keeps its end mark.
    for (std::uint16_t i = 0; i + 1 < clusters; ++i) {
        disk.link(static_cast<std::uint16_t>(2 + i), static_cast<std::uint16_t>(3 + i));
    }
    return disk;
}

// The `what` of each case becomes part of its test name through the lambda at the end, so it must
// be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTree,
    testing::Values(
        DamageCase{"Sound",
                   [] {
                       return DamagedDisk()
                           .root("GAMES      ", attribute::directory, 2)
                           .folder(2, 0, {file_slot("DOOM    EXE")});
                   },
                   2, "GAMES\\DOOM.EXE", ""},
        DamageCase{"PointsAtItself",
                   [] {
                       // SELF names the cluster of the folder it is in. It is listed as an entry
                       // but not entered, which leaves two entries.
                       return DamagedDisk()
                           .root("GAMES      ", attribute::directory, 2)
                           .folder(2, 0, {folder_slot("SELF       ", 2)});
                   },
                   2, "GAMES\\SELF", "belong to another folder"},
        DamageCase{"PointsAtItsParent",
                   [] {
                       // UP leads back to cluster 2, which GAMES already holds, so the walk ends
                       // there instead of going round between the two.
                       return DamagedDisk()
                           .root("GAMES      ", attribute::directory, 2)
                           .folder(2, 0, {folder_slot("SUB        ", 3)})
                           .folder(3, 2, {folder_slot("UP         ", 2)});
                   },
                   3, "GAMES\\SUB\\UP", "belong to another folder"},
        DamageCase{"PointsAtTheRoot",
                   [] {
                       // Cluster 0 in an entry below the root would start the walk from the top
                       // again; the entry is listed and gets its own note.
                       return DamagedDisk()
                           .root("GAMES      ", attribute::directory, 2)
                           .folder(2, 0, {folder_slot("ROOT       ", 0)});
                   },
                   2, "GAMES\\ROOT", "points at the root"},
        DamageCase{"TwoFoldersShareClusters",
                   [] {
                       // ONE comes first in the root and gets cluster 2. TWO is still listed, but
                       // A.TXT appears once, under ONE, and the note names TWO.
                       return DamagedDisk()
                           .root("ONE        ", attribute::directory, 2)
                           .root("TWO        ", attribute::directory, 2)
                           .folder(2, 0, {file_slot("A       TXT")});
                   },
                   3, "ONE\\A.TXT", "TWO: the folder's clusters belong to another folder"},
        DamageCase{"ChainLoops",
                   [] {
                       // The link comes after folder(), which would otherwise put the end mark
                       // back. LOOP and its 14 files, up to LN, are listed once: 15 entries.
                       return DamagedDisk()
                           .root("LOOP       ", attribute::directory, 2)
                           .folder(2, 0, full_cluster('L'))
                           .link(2, 2);
                   },
                   15, "LOOP\\LN", "loops"},
        DamageCase{"ChainLeavesTheDisk",
                   [] {
                       // 0xFF0 is 4080, a higher number than any cluster on this disk. The files
                       // read before the bad link are kept.
                       return DamagedDisk()
                           .root("OUT        ", attribute::directory, 2)
                           .folder(2, 0, full_cluster('O'))
                           .link(2, 0xFF0);
                   },
                   15, "OUT\\ON", "leaves the disk"},
        DamageCase{"ChainRunsIntoAFreeCluster",
                   [] {
                       // A FAT entry of 0 marks a free cluster, so a chain cannot rightly go
                       // through it.
                       return DamagedDisk()
                           .root("FREE       ", attribute::directory, 2)
                           .folder(2, 0, full_cluster('F'))
                           .link(2, 0);
                   },
                   15, "FREE\\FN", "runs into a free cluster"},
        DamageCase{"FirstClusterOutsideTheDisk",
                   [] { return DamagedDisk().root("FAR        ", attribute::directory, 4000); }, 1, "FAR",
                   "outside the disk"},
        DamageCase{"ClusterPastTheEndOfACutImage",
                   [] {
                       // Cutting at 102400 bytes leaves the FATs, the root and cluster 2 in the
                       // image, while cluster 2000 lies about a million bytes in. Its number is
                       // valid for the disk, so the failure comes from reading it and not from the
                       // range check.
                       return DamagedDisk()
                           .root("NEAR       ", attribute::directory, 2)
                           .root("FAR        ", attribute::directory, 2000)
                           .folder(2, 0, {file_slot("A       TXT")})
                           .folder(2000, 0, {file_slot("B       TXT")})
                           .cut_at(100 * 1024);
                   },
                   3, "NEAR\\A.TXT", "FAR: cluster 2000 cannot be read"},
        DamageCase{"GarbageCluster",
                   [] { return DamagedDisk().root("JUNK       ", attribute::directory, 2).raw_cluster(2, 0xAB); }, 1,
                   "JUNK", "holds no folder"},
        DamageCase{"ThirtyTwoLevels", [] { return deep_disk(32); }, 32, deep_path(32), "deeper than 32", true},
        DamageCase{"ThirtyOneLevelsAndAFile", [] { return deep_disk(31); }, 32, deep_path(32, "LAST.TXT"), ""},
        DamageCase{"MoreEntriesThanTheBound", wide_disk, machine::tree_entry_bound, "WIDE\\F0102400.TXT", "", false,
                   true},
        DamageCase{"FortyLevels", [] { return deep_disk(40); }, 32, deep_path(32), "deeper than 32", true}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace

namespace {

// A file whose chain loops or leaves the disk gives the bytes read up to
// there, not its whole size.
TEST(FatFileBytes, AChainThatLoopsOrLeavesGivesWhatItRead)
{
    // The three values make cluster 3 point at itself, off the disk, and at a free cluster.
    for (const std::uint16_t next : {std::uint16_t{3}, std::uint16_t{0xFF0}, std::uint16_t{0}}) {
        // 5000 bytes would need 10 clusters, but just the first can be reached, hence the 512
        // bytes expected below.
        const auto image = DamagedDisk().root("BIG     BIN", attribute::archive, 3, 5000).link(3, next).build();
        auto opened = host::ImageDrive::mount(std::make_unique<host::MemorySectorSource>(image));
        ASSERT_EQ(opened.fault, machine::DeviceFault::none);
        const auto tree = opened.drive->whole_tree();
        ASSERT_TRUE(tree.ok());
        // The limit is far above 5000, so a short result comes from the chain and not from the
        // limit.
        const auto read = opened.drive->file_bytes(tree.value.entries.at(0), 1 << 20);
        ASSERT_TRUE(read.ok()) << next;
        EXPECT_FALSE(read.value.whole) << next;
        EXPECT_EQ(read.value.bytes.size(), 512u) << next;
        EXPECT_FALSE(read.value.note.empty()) << next;
    }
}

// A host folder: every folder below, a link listed but not followed into,
// a FIFO listed but its bytes never read.
TEST(FolderTree, ListsEveryFolderAndFollowsNoLink)
{
    const test_kit::TempFolder folder;
    std::filesystem::create_directories(folder / "games/doom");
    std::ofstream(folder / "games/doom/doom.exe") << "doom";
    std::ofstream(folder / "readme.txt") << "hello";
    // The link leads to the top folder, so a walk that followed it would come back to the same
    // link again and again.
    std::filesystem::create_directory_symlink(folder.path(), folder / "games/loop");
    ASSERT_EQ(::mkfifo((folder / "games/pipe").c_str(), 0600), 0);

    auto opened = host::HostDriveBay(folder.path(), std::nullopt).open(1);
    ASSERT_EQ(opened.fault, machine::DeviceFault::none);
    const auto tree = opened.drive->whole_tree();
    ASSERT_TRUE(tree.ok());
    // Host names come back in capitals, and the order is level by level, as on a disk image.
    EXPECT_EQ(paths_of(tree.value), (std::vector<std::string>{"GAMES", "README.TXT", "GAMES\\DOOM", "GAMES\\LOOP",
                                                              "GAMES\\PIPE", "GAMES\\DOOM\\DOOM.EXE"}));
    EXPECT_EQ(tree.value.root_count, 2u);
    // The link is the one entry with a note; the FIFO is listed without any.
    ASSERT_EQ(tree.value.notes.size(), 1u);
    EXPECT_NE(tree.value.notes[0].find("GAMES\\LOOP: a link"), std::string::npos);

    const auto doom = opened.drive->file_bytes(*entry_at(tree.value, "GAMES\\DOOM\\DOOM.EXE"), 100);
    ASSERT_TRUE(doom.ok());
    EXPECT_EQ(std::string(doom.value.bytes.begin(), doom.value.bytes.end()), "doom");
    EXPECT_TRUE(doom.value.whole);
    // Reading the FIFO has to fail at once: an ordinary open for reading would wait for a writer,
    // and the test has none.
    EXPECT_FALSE(opened.drive->file_bytes(*entry_at(tree.value, "GAMES\\PIPE"), 100).ok());
}

}  // namespace
