// A box of images in one drive: how the words of --drive-a become a box, the
// order of its images, and the changer that puts them in one by one.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>

#include "host/drives/changer_drive_bay.hpp"
#include "host/drives/disk_changer.hpp"
#include "host/drives/drive_wiring.hpp"
#include "host/drives/image_file.hpp"
#include "host/drives/image_list.hpp"
#include "host/drives/natural_order.hpp"
#include "machine/memory_drive_bay.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using machine::DeviceFault;
using machine::DiskOutcome;
using Paths = std::vector<fs::path>;

// Only neighbours in the list are compared, each pair both ways, so one wrong pair is named in the
// failure. Case is ignored and a run of digits counts by its value: disk9 comes before disk10,
// where a plain text comparison would put "1" before "9". After equal numbers the next character
// decides, so "disk2." precedes "disk02b" and "disk10." precedes "disk10a".
TEST(NaturalOrder, NumbersInNamesCompareAsNumbers)
{
    const std::vector<std::string> sorted{"Disk1.imd",   "disk2.imd",   "disk02b.imd",  "disk9.imd", "disk10.imd",
                                          "disk10a.imd", "DISK100.imd", "diskette.imd", "games.td0"};
    // The bound is written as `i + 1 < size` because each step reads the element after i.
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(host::natural_less(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(host::natural_less(sorted[i + 1], sorted[i])) << sorted[i + 1] << " < " << sorted[i];
    }
    // Both names hold the value 2, so one of the two calls must say true and the other false. The
    // test leaves open which one wins; what counts is that the order of such a pair does not
    // depend on how the folder was read.
    EXPECT_NE(host::natural_less("disk2", "disk02"), host::natural_less("disk02", "disk2")) << "a fixed order";
    // A name is not less than itself, which std::sort requires of its comparison.
    EXPECT_FALSE(host::natural_less("same", "same"));
}

TEST(ImageNames, EndingsOfDiskImagesPackedOrNot)
{
    // Case does not matter, and one .gz at the end is taken off before the ending is looked up, as
    // in "a.td0.GZ".
    for (const char* name : {"a.img", "a.IMA", "a.vfd", "a.flp", "a.imd", "a.TD0", "a.cqm", "a.cfi", "a.dsk", "a.jv3",
                             "a.img.gz", "a.td0.GZ"}) {
        EXPECT_TRUE(host::is_image_name(name)) << name;
    }
    // "a.gz" has no image ending left once .gz is off, ".img" has no name before the dot, and in
    // "a.img.gz.txt" the last ending is .txt, so what stands before it does not count.
    for (const char* name : {"a.txt", "a.gz", ".img", "img", "a.imd.zip", "a.img.gz.txt"}) {
        EXPECT_FALSE(host::is_image_name(name)) << name;
    }
}

// The endings a box takes are the endings the drives know: the two formats
// that LibDsk cannot tell from their content are named by them.
TEST(ImageNames, FormatsWithoutAMarkAreToldByTheirEnding)
{
    // The ending is found without regard to case and, in the next line, underneath a .gz.
    EXPECT_STREQ(host::libdsk_driver_named("disk.CFI"), "cfi");
    EXPECT_STREQ(host::libdsk_driver_named("disk.jv3.gz"), "jv3");
    // A null result has two causes here: .imd is an image ending that needs no driver named for
    // it, and .txt is no image ending at all. A null therefore does not say that a file is not an
    // image.
    EXPECT_EQ(host::libdsk_driver_named("disk.imd"), nullptr);
    EXPECT_EQ(host::libdsk_driver_named("disk.txt"), nullptr);
}

// The tests here run host::wire_drive on real files in a temporary folder. gtest builds a new
// fixture for each test, so files of one test are not seen by the next.
class Wiring : public testing::Test {
protected:
    // The parent folders are made first because an ofstream does not create them. The content is a
    // single "x", so the wiring tests must pass on the names of the files, not on readable images.
    void touch(const std::string& relative)
    {
        fs::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative) << "x";
    }
    [[nodiscard]] std::string at(const std::string& relative) const { return (folder_ / relative).string(); }

    // A refusal fails the test with its message, yet an empty wiring is returned and the caller
    // runs on. Tests therefore assert that `box` is set before they read through it.
    host::DriveWiring wired(std::vector<std::string> words)
    {
        auto result = host::wire_drive(words);
        if (const auto* error = std::get_if<host::WiringError>(&result)) {
            ADD_FAILURE() << error->message;
            return {};
        }
        return std::get<host::DriveWiring>(result);
    }
    // The counterpart of wired(): when the words are accepted, the placeholder text makes the
    // comparison with the expected message fail in a readable way.
    std::string refused(std::vector<std::string> words)
    {
        auto result = host::wire_drive(words);
        const auto* error = std::get_if<host::WiringError>(&result);
        return error ? error->message : "(accepted)";
    }

    test_kit::TempFolder folder_;
};

// The hidden file and the subfolder do not stop the folder from being a box, and neither adds an
// image. The order is 1, 2, 10, although the three names have different endings.
TEST_F(Wiring, FolderOfImagesIsABoxInNaturalOrder)
{
    for (const char* name : {"box/disk10.imd", "box/disk2.td0.gz", "box/disk1.img", "box/.hidden", "box/sub/x.txt"}) {
        touch(name);
    }
    const auto wiring = wired({at("box")});
    ASSERT_TRUE(wiring.box);
    EXPECT_EQ(wiring.box->name, at("box") + "/");
    EXPECT_EQ(wiring.box->images, (Paths{at("box/disk1.img"), at("box/disk2.td0.gz"), at("box/disk10.imd")}));
    // Here the result is a box alone; the plain path stays empty.
    EXPECT_FALSE(wiring.path);
}

// One file that is not an image is enough to keep a folder an ordinary drive, and so is having no
// file at all. The prefix "folder:" gives the same result for a folder that would otherwise become
// a box.
TEST_F(Wiring, OtherFoldersStayDrivesOfTheirOwn)
{
    touch("mixed/disk1.imd");
    touch("mixed/readme.txt");
    fs::create_directory(folder_ / "empty");
    for (const std::string& folder : {at("mixed"), at("empty")}) {
        EXPECT_EQ(wired({folder}), (host::DriveWiring{fs::path(folder), std::nullopt})) << folder;
    }
    touch("box/disk1.imd");
    EXPECT_EQ(wired({"folder:" + at("box")}), (host::DriveWiring{fs::path(at("box")), std::nullopt}));
    EXPECT_EQ(wired({at("box/disk1.imd")}), (host::DriveWiring{fs::path(at("box/disk1.imd")), std::nullopt}))
        << "one image is looked at afresh for each label, as before";
}

// With the prefix the endings are not looked at, so .raw and .txt files go in as well, still in
// natural order (2 before 10). An empty folder is then refused, where without the prefix it would
// be a drive.
TEST_F(Wiring, ChangerPrefixTakesEveryFile)
{
    touch("mixed/b2.raw");
    touch("mixed/b10.txt");
    const auto wiring = wired({"changer:" + at("mixed")});
    ASSERT_TRUE(wiring.box);
    EXPECT_EQ(wiring.box->images, (Paths{at("mixed/b2.raw"), at("mixed/b10.txt")}));
    fs::create_directory(folder_ / "empty");
    EXPECT_EQ(refused({"changer:" + at("empty")}), at("empty") + ": no disk images in it");
}

TEST_F(Wiring, PatternListAndSeveralPaths)
{
    for (const char* name : {"box3/d10.imd", "box3/d9.imd", "box3/d1.td0"}) {
        touch(name);
    }
    // The pattern leaves out d1.td0 and sorts the matches by number, 9 before 10. Its name stays
    // the pattern itself, with no slash added.
    const auto pattern = wired({at("box3") + "/*.imd"});
    ASSERT_TRUE(pattern.box);
    EXPECT_EQ(pattern.box->name, at("box3") + "/*.imd");
    EXPECT_EQ(pattern.box->images, (Paths{at("box3/d9.imd"), at("box3/d10.imd")}));
    EXPECT_EQ(refused({at("box3") + "/*.cqm"}), "no disk image matches " + at("box3") + "/*.cqm");

    // The list mixes a CRLF ending, an empty line, an absolute path and names relative to the
    // list's own folder. Its order is kept: d10 stays before d9, which sorting would turn round.
    std::ofstream(folder_ / "box3" / "list.txt") << "d10.imd\r\n\n" << at("box3/d1.td0") << "\nd9.imd\n";
    const auto list = wired({"@" + at("box3/list.txt")});
    ASSERT_TRUE(list.box);
    EXPECT_EQ(list.box->images, (Paths{at("box3/d10.imd"), at("box3/d1.td0"), at("box3/d9.imd")}));
    EXPECT_EQ(refused({"@" + at("missing.txt")}),
              "cannot read the list " + at("missing.txt") + ": No such file or directory");

    // d9 before d1 shows that several words are not sorted either.
    const auto several = wired({at("box3/d9.imd"), at("box3/d1.td0")});
    ASSERT_TRUE(several.box);
    EXPECT_EQ(several.box->images, (Paths{at("box3/d9.imd"), at("box3/d1.td0")})) << "in the order given";
}

// The closing line names a box as the operator gave it; several paths,
// which share no name, by their number.
TEST_F(Wiring, BoxIsNamedForTheClosingLineAsGiven)
{
    for (const char* name : {"box3/d1.imd", "box3/d2.imd", "other/x.img"}) {
        touch(name);
    }
    // This list lies above both folders, so its lines reach images in each of them.
    std::ofstream(folder_ / "box.lst") << "box3/d1.imd\nother/x.img\n";
    struct Case {
        std::vector<std::string> words;
        std::string name;
    };
    // A folder gets one closing slash whether or not it was typed, the "changer:" prefix is
    // dropped from the name, and the "@" of a list is kept.
    const Case cases[] = {
        {{at("box3")}, at("box3") + "/"},
        {{at("box3") + "/"}, at("box3") + "/"},
        {{"changer:" + at("box3")}, at("box3") + "/"},
        {{at("box3") + "/*.imd"}, at("box3") + "/*.imd"},
        {{"@" + at("box.lst")}, "@" + at("box.lst")},
        {{at("box3/d1.imd"), at("box3/d2.imd")}, "2 images"},
        {{at("box3/d2.imd"), at("other/x.img"), at("box3/d1.imd")}, "3 images"},
    };
    for (const Case& c : cases) {
        const auto wiring = wired(c.words);
        ASSERT_TRUE(wiring.box) << c.words.front();
        EXPECT_EQ(wiring.box->name, c.name) << c.words.front();
    }
}

// What wiring `words` gives, found by a child of the test so that a reading
// that never ends cannot hang the tests, nor one that grows take the
// machine's memory: the refusal, "(N images)", or "(no answer)" when the
// child has not finished within five seconds.
std::string wired_by_a_child(const std::vector<std::string>& words)
{
    // After pipe() the first descriptor is the reading end and the second the writing end.
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        return "(no pipe)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
#ifndef __SANITIZE_ADDRESS__
        // The child's address space is capped at 1 GiB (1 << 30 bytes). Under AddressSanitizer the
        // cap is left out, because its shadow memory reserves far more address space than that.
        const rlimit memory{std::size_t{1} << 30, std::size_t{1} << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        const auto result = host::wire_drive(words);
        const auto* error = std::get_if<host::WiringError>(&result);
        // An accepted result is read through `box` without a check, so callers must pass words
        // that make a box when they are accepted, such as "@list".
        const std::string said =
            error != nullptr
                ? error->message
                : "(" + std::to_string(std::get<host::DriveWiring>(result).box->images.size()) + " images)";
        ::_exit(::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    // The parent's copy of the writing end is closed by now; otherwise read() could not report the
    // end of the data after the child exits.
    std::string said;
    pollfd entry{ends[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (std::array<char, 256> block{}; std::chrono::steady_clock::now() < deadline;) {
        // Waiting at most 100 ms at a time lets the loop look at the deadline again while the
        // child stays silent. A timeout and an interrupted call are treated alike.
        if (::poll(&entry, 1, 100) <= 0) {
            continue;
        }
        const ssize_t got = ::read(ends[0], block.data(), block.size());
        // Zero means that the child has closed its end, normally by exiting; a negative value is a
        // failed read. Both end the loop with what has arrived so far.
        if (got <= 0) {
            break;
        }
        said.append(block.data(), static_cast<std::size_t>(got));
    }
    // Judged before the child is killed and waited for. The kill does no harm to a child that has
    // already exited, since its process number stays taken until waitpid.
    const bool finished = std::chrono::steady_clock::now() < deadline;
    ::close(ends[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return finished ? said : "(no answer)";
}

TEST_F(Wiring, AListIsARegularFileOfAtMostOneMebibyte)
{
    touch("d1.imd");
    const std::string line = "d1.imd\n";
    // The file is filled with newlines and its first seven bytes become "d1.imd\n", so the size
    // stays exactly at the limit. The empty lines are passed over, which leaves one image.
    std::string exactly(host::longest_image_list, '\n');
    exactly.replace(0, line.size(), line);
    std::ofstream(folder_ / "exactly.txt", std::ios::binary) << exactly;
    // Seven bytes more put this list just past the limit.
    std::ofstream(folder_ / "over.txt", std::ios::binary) << exactly << "d1.imd\n";
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so this list
    // must be refused by its kind before it is read.
    ASSERT_EQ(::mkfifo(at("fifo.txt").c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder.txt");

    struct Case {
        std::string list;
        std::string said;
    };
    // /dev/zero would give data without end, which is why these cases run in a child with a
    // deadline.
    const std::vector<Case> cases{
        {at("exactly.txt"), "(1 images)"},
        {at("over.txt"), "cannot read the list " + at("over.txt") + ": larger than 1 MiB"},
        {"/dev/zero", "cannot read the list /dev/zero: not a regular file"},
        {at("fifo.txt"), "cannot read the list " + at("fifo.txt") + ": not a regular file"},
        {at("folder.txt"), "cannot read the list " + at("folder.txt") + ": Is a directory"},
    };
    for (const auto& [list, said] : cases) {
        EXPECT_EQ(wired_by_a_child({"@" + list}), said) << list;
    }
}

TEST(ImageList, NamesOneImageALineFromTheListsFolder)
{
    // Carriage returns are dropped, lines of blanks alone name nothing, an absolute path is kept
    // as it is, and the last line counts without a newline after it.
    const std::string text = "a.imd\r\n\n  \t\r\n/abs/b.img\nsub/c.td0\r\nlast.img";
    EXPECT_EQ(host::images_of_list(text, "box"), (Paths{"box/a.imd", "/abs/b.img", "box/sub/c.td0", "box/last.img"}));
    EXPECT_EQ(host::images_of_list("\n\r\n", "box"), Paths{});
}

// A changer over names; the "drive" of an image is a memory drive, and an
// image named bad*.imd cannot be read.
class Changer : public testing::Test {
protected:
    // Stands in for mounting an image. A name starting with "bad" gives no drive but a fault and a
    // detail, and returns before the log is written, so `opened_images` holds successful openings
    // only.
    static machine::OpenedDrive open_image(const fs::path& image)
    {
        if (image.filename().string().starts_with("bad")) {
            return {nullptr, DeviceFault::general_failure, "track 0, side 0, sector 6: no data"};
        }
        machine::MemoryDriveBay bay;
        bay.disks[1] = machine::MemoryDisk{};
        opened_images.push_back(image.filename().string());
        return bay.open(1);
    }

    // Clears the log, so it shows what was opened since the latest changer was made. The box is
    // called "box3/" whatever the paths are, which is the name the reports below expect.
    static host::DiskChanger changer(Paths images)
    {
        opened_images.clear();
        return host::DiskChanger({"box3/", std::move(images)}, open_image);
    }

    // Static because open_image is static and has no fixture object to write to. It outlives a
    // single test, hence the clearing in changer().
    static inline std::vector<std::string> opened_images;
};

// open() leaves the current image in place, and disk_done() moves on to the next. A failed open
// does not advance either: bad2.imd stays in until its run ends as skipped.
TEST_F(Changer, EachEndedRunPutsTheNextDiskInAndAnErrorKeepsIt)
{
    auto box = changer({"box3/disk1.imd", "box3/bad2.imd", "box3/disk3.imd"});
    EXPECT_TRUE(box.open().drive);
    EXPECT_TRUE(box.open().drive) << "opening twice in one run reads the same disk";
    box.disk_done(DiskOutcome::labelled);
    const auto bad = box.open();
    EXPECT_EQ(bad.fault, DeviceFault::general_failure);
    // The changer puts the file name in front of the detail that the opener gave.
    EXPECT_EQ(bad.detail, "bad2.imd: track 0, side 0, sector 6: no data");
    EXPECT_EQ(box.open().detail, bad.detail) << "the error keeps the disk in";
    box.disk_done(DiskOutcome::skipped);
    EXPECT_TRUE(box.open().drive);
    box.disk_done(DiskOutcome::labelled);
    // disk1.imd appears twice because each open() calls the opener again instead of keeping the
    // first drive.
    EXPECT_EQ(opened_images, (std::vector<std::string>{"disk1.imd", "disk1.imd", "disk3.imd"}));

    // An empty box gives the same answer however often it is asked.
    for (int enter = 0; enter < 2; ++enter) {
        const auto empty = box.open();
        EXPECT_EQ(empty.fault, DeviceFault::drive_not_ready);
        EXPECT_EQ(empty.detail, "no more disks in box3/");
    }
    // No disk is in the drive, so this outcome is not counted and the report stays at 2 of 3.
    box.disk_done(DiskOutcome::labelled);
    EXPECT_EQ(box.report(), "box3/: labelled 2 of 3; skipped bad2.imd");
}

// The outcomes count without any open() before them. d.imd is never reached: it is part of the
// total of 4 but is not listed as skipped.
TEST_F(Changer, ReportOfABoxLeftEarly)
{
    auto box = changer({"a.imd", "b.imd", "c.imd", "d.imd"});
    EXPECT_EQ(box.report(), "box3/: labelled 0 of 4");
    box.disk_done(DiskOutcome::skipped);
    box.disk_done(DiskOutcome::labelled);
    box.disk_done(DiskOutcome::skipped);
    EXPECT_EQ(box.report(), "box3/: labelled 1 of 4; skipped a.imd, c.imd");
}

TEST_F(Changer, UnreadableDisksArePassedOverAndNamedWithTheirErrors)
{
    // The outcomes fall on the images in turn: bad1 unreadable (57), disk2 labelled, bad3
    // unreadable (72), disk4 skipped, which leaves bad5 in for the last part. The number given
    // with an unreadable disk is printed in brackets after its name.
    auto box = changer({"bad1.cqm", "disk2.imd", "bad3.imd.gz", "disk4.imd", "bad5.td0"});
    box.disk_done({DiskOutcome::unreadable, 57});
    EXPECT_TRUE(box.open().drive) << "the next image is in";
    box.disk_done(DiskOutcome::labelled);
    box.disk_done({DiskOutcome::unreadable, 72});
    box.disk_done(DiskOutcome::skipped);
    EXPECT_EQ(box.report(), "box3/: labelled 1 of 5; skipped disk4.imd; unreadable bad1.cqm (57), bad3.imd.gz (72)");
    box.disk_done({DiskOutcome::unreadable, 57});
    // bad5.td0 was the last image, so this second call finds the box empty and adds nothing to the
    // report.
    box.disk_done({DiskOutcome::unreadable, 57});
    EXPECT_EQ(box.report(),
              "box3/: labelled 1 of 5; skipped disk4.imd; unreadable bad1.cqm (57), bad3.imd.gz (72), bad5.td0 (57)")
        << "an empty drive has no disk to pass over";
}

TEST_F(Changer, PlaceSaysWhichImageIsInAndAfterTheLastThatTheBoxIsEmpty)
{
    auto box = changer({"disk1.imd", "disk2.td0"});
    EXPECT_EQ(box.place(), "disk1.imd, 1 of 2");
    EXPECT_TRUE(box.open().drive);
    EXPECT_EQ(box.place(), "disk1.imd, 1 of 2") << "opening keeps the place";
    box.disk_done({DiskOutcome::unreadable, 57});
    EXPECT_EQ(box.place(), "disk2.td0, 2 of 2");
    box.disk_done(DiskOutcome::labelled);
    EXPECT_EQ(box.place(), "no more disks in box3/");

    // The variable has the same name as the namespace. Before `::` the compiler looks up only
    // namespaces and types, so `host::` still means the namespace.
    machine::MemoryDriveBay host;
    // No changer gives an empty place. One changer gives its place without a letter, even in the
    // second drive; only two changers need "A:" and "B:" to tell them apart.
    EXPECT_EQ(host::ChangerDriveBay(host, std::nullopt, std::nullopt).changer_place(), "");
    EXPECT_EQ(host::ChangerDriveBay(host, std::nullopt, changer({"b1.imd"})).changer_place(), "b1.imd, 1 of 1");
    EXPECT_EQ(host::ChangerDriveBay(host, changer({"a1.imd", "a2.imd"}), changer({"b1.imd"})).changer_place(),
              "A: a1.imd, 1 of 2; B: b1.imd, 1 of 1");
}

TEST_F(Changer, BayHandsDrivesWithoutAChangerToTheOtherDrives)
{
    machine::MemoryDriveBay host;
    host.disks[1] = machine::MemoryDisk{};
    // Drive 1 has no changer and goes to the memory bay, while drive 2 is the box with one image.
    host::ChangerDriveBay bay(host, std::nullopt, changer({"b1.imd"}));
    EXPECT_TRUE(bay.open(1).drive);
    EXPECT_TRUE(bay.open(2).drive);
    bay.disk_done(1, DiskOutcome::labelled);
    bay.disk_done(2, DiskOutcome::skipped);
    EXPECT_EQ(bay.open(2).detail, "no more disks in box3/");
    // The memory bay is told of drive 1's run alone; the outcome for drive 2 stays with the
    // changer and shows up in its report.
    EXPECT_EQ(host.done, (std::vector<std::pair<int, machine::LabelRunEnd>>{{1, DiskOutcome::labelled}}));
    EXPECT_EQ(bay.reports(), (std::vector<std::string>{"box3/: labelled 0 of 1; skipped b1.imd"}));
    EXPECT_EQ(bay.open(3).fault, host.open(3).fault) << "a drive without a changer is the other bay's";
}

}  // namespace
