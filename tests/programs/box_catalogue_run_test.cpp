// The built label programs with --catalog in a real 80x25 terminal: a box of
// images labelled and skipped is recorded disk by disk in a real SQLite
// file, with the images' fingerprints and the label bytes that reprint sends
// again; a file that is no catalogue stops the program before its first
// screen and is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "box/sqlite_linked.hpp"
#include "programs/box/tagbox_run.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/acceptance_terminal.hpp"
#include "tests/kit/temp_folder.hpp"
#include "tests/kit/tmux_session.hpp"

namespace {

namespace fs = std::filesystem;

// A box of three 720K images, each with its own volume label, one file of its own and COMMON.DAT.
// A skip in SetUp also keeps the test's body from running.
class BoxCatalogueRun : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::tmux_available() || !test_kit::mtools_available()) {
            GTEST_SKIP() << "tmux or mtools is not installed";
        }
        fs::create_directory(folder_ / "box");
        for (int number = 1; number <= 3; ++number) {
            ASSERT_TRUE(test_kit::make_floppy(folder_ / "box" / ("disk" + std::to_string(number) + ".img"), "720",
                                              "VOL" + std::to_string(number),
                                              {{"DISK" + std::to_string(number) + ".TXT", "d"}, {"COMMON.DAT", "c"}}));
        }
    }

    test_kit::TempFolder folder_;
};

TEST_F(BoxCatalogueRun, EachDiskOfAChangerRunIsRecordedWithItsOutcome)
{
    const std::string program = test_kit::built_program("tagscrsl").string();
    // The paths are relative to the test's folder, in which the program is started. Drive A is
    // given the folder, so each label moves on to the next image.
    test_kit::ProgramTerminal t(program + " --drive-a box/ --printer labels.prn --catalog box.db", folder_.path());
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("FIRST"));
    ASSERT_TRUE(t.start_label());
    // XX in place of a name skips the disk: it gets no label, yet it is recorded, with XX as its
    // name.
    ASSERT_TRUE(t.name_disk("XX"));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("THIRD"));
    ASSERT_TRUE(t.leave());

    // The catalogue is opened only after the program has left, so what is read is what the run
    // stored in the file.
    auto store = box_fixtures::open_file_store((folder_ / "box.db").string());
    ASSERT_TRUE(store);
    std::vector<box::StoredDisk> disks;
    // each_disk returns an error if there is one, so a false result means that all went well.
    ASSERT_FALSE(store->each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
    // A wrong count must end the test here, as the code below indexes `expected` and `disks` by
    // position.
    ASSERT_EQ(disks.size(), 3u);
    const std::vector<std::pair<std::string, box::Outcome>> expected{
        {"FIRST", box::Outcome::labelled}, {"XX", box::Outcome::skipped}, {"THIRD", box::Outcome::labelled}};
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto& r = disks[i].record;
        EXPECT_EQ(r.disk_name, expected[i].first);
        EXPECT_EQ(r.outcome, expected[i].second);
        EXPECT_EQ(r.program, "tagscrsl");
        EXPECT_EQ(fs::path(r.source_path).filename(), "disk" + std::to_string(i + 1) + ".img");
        // 720K is 720 x 1024 = 737280 bytes. A SHA-256 has 32 bytes, written as 64 hexadecimal
        // digits.
        EXPECT_EQ(r.source_size, 737280u);
        EXPECT_EQ(r.source_sha256.size(), 64u);
        EXPECT_EQ(r.volume_label, "VOL" + std::to_string(i + 1));
        EXPECT_EQ(r.entry_count, 3) << "the volume label and two files";
    }
    // The printer file holds the two labels; each record holds its own.
    const std::string printed = test_kit::file_bytes(folder_ / "labels.prn");
    const auto& first = disks[0].record.label_bytes;
    const auto& third = disks[2].record.label_bytes;
    // The two labels joined must be the entire printer file, so the skipped disk printed nothing
    // and no byte went out unrecorded.
    EXPECT_EQ(printed, std::string(first.begin(), first.end()) + std::string(third.begin(), third.end()));

    std::ostringstream out;
    std::ostringstream err;
    const auto again = (folder_ / "again.prn").string();
    const std::string catalogue = (folder_ / "box.db").string();
    // The words are views, so the two paths are kept in named strings that live until the call is
    // over.
    const std::vector<std::string_view> words{catalogue, "reprint", "FIRST", "--printer", again};
    // tagbox runs inside the test here, with its output caught in the two streams, while the label
    // program ran in a terminal of its own.
    ASSERT_EQ(tagbox::run_tagbox(words, box::linked_sqlite(), {out, err, false}), 0) << err.str();
    EXPECT_EQ(test_kit::file_bytes(again), std::string(first.begin(), first.end()));
}

// A run records the disks it read: the ENTER after the last disk of a box
// (no more disks) and the ENTERs at a drive whose image is not there record
// nothing, while an image that is there but no disk (in the box, and in a
// drive of its own, at each try) is recorded with its error and its
// absolute path.
TEST_F(BoxCatalogueRun, OnlyTheDisksFoundAreRecordedAnUnreadableOneWithItsPath)
{
    const std::string program = test_kit::built_program("tagscr21").string();
    {
        test_kit::ProgramTerminal t(program + " --drive-a box/disk1.img --printer labels.prn --catalog box.db",
                                    folder_.path());
        ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
        ASSERT_TRUE(t.choose_sort("D"));
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk("FIRST"));
        ASSERT_TRUE(t.leave());
    }
    test_kit::write_bytes(folder_ / "box" / "junk.img", "no disk at all");
    for (const std::string drive : {"box/", "missing.img", "box/../box/junk.img"}) {
        test_kit::ProgramTerminal t(program + " --drive-a " + drive + " --printer labels.prn --catalog box.db",
                                    folder_.path());
        ASSERT_TRUE(t.skip_setup()) << drive;
        ASSERT_TRUE(t.choose_sort("D")) << drive;
        if (drive == "box/") {
            for (int disk = 0; disk < 3; ++disk) {
                ASSERT_TRUE(t.start_label());
                ASSERT_TRUE(t.name_disk("XX"));
            }
        }
        for (int tries = 0; tries < 2; ++tries) {
            t.session().keys("Enter");
            ASSERT_TRUE(t.wait_for("ERROR CONDITION")) << drive;
            t.session().keys("Space");
            ASSERT_TRUE(t.wait_for("label a disk:")) << drive;
        }
        ASSERT_TRUE(t.leave()) << drive;
    }
    auto store = box_fixtures::open_file_store((folder_ / "box.db").string());
    ASSERT_TRUE(store);
    std::vector<box::StoredDisk> disks;
    ASSERT_FALSE(store->each_disk(false, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
    std::string kept;
    for (const auto& disk : disks) {
        kept += disk.record.source_path + " " + std::string(box::outcome_name(disk.record.outcome)) + " " +
                std::to_string(disk.record.error_number) + " " + disk.record.error_detail + "\n";
    }
    ASSERT_EQ(disks.size(), 1u + 4u + 2u) << "the disks read, and the unreadable image at each try:\n" << kept;
    const std::string root = fs::canonical(folder_.path()).string();
    EXPECT_EQ(disks[0].record.source_path, root + "/box/disk1.img");
    EXPECT_EQ(disks[3].record.source_path, root + "/box/disk3.img");
    for (const auto& junk : {disks[4], disks[5], disks[6]}) {
        EXPECT_EQ(junk.record.outcome, box::Outcome::error);
        EXPECT_EQ(junk.record.source_kind, "image");
        EXPECT_EQ(junk.record.source_path, root + "/box/junk.img");
        EXPECT_EQ(junk.record.source_size, 14u);
    }
}

TEST_F(BoxCatalogueRun, AFileThatIsNoCatalogueIsRefusedBeforeTheFirstScreen)
{
    const std::string notes = "my notes, not a database, long enough to be read as one........\n";
    test_kit::write_bytes(folder_ / "notes.txt", notes);
    const std::string program = test_kit::built_program("tagscr21").string();
    // The program is expected to end before its setup, so a bare session is used and none of the
    // setup steps are sent.
    test_kit::TmuxSession session(program + " --drive-a box/disk1.img --catalog notes.txt", folder_.path());
    EXPECT_TRUE(session.wait_for("tagscr21: notes.txt: not a box catalogue (file is not a database)"));
    EXPECT_EQ(session.wait_for_exit(), 1);
    EXPECT_EQ(test_kit::file_bytes(folder_ / "notes.txt"), notes);
    // SQLite keeps a write-ahead log beside a database under this name. Its absence shows that no
    // such log was left for the refused file.
    EXPECT_FALSE(fs::exists(folder_ / "notes.txt-wal"));
}

// --box: each disk of the run goes in the box at its next free slot, after
// the disks the box held already; the labels print as without it.
TEST_F(BoxCatalogueRun, ARunWithABoxPutsEachDiskAtTheNextFreeSlot)
{
    {
        auto store = box_fixtures::open_file_store((folder_ / "box.db").string());
        ASSERT_TRUE(store);
        auto before = box_fixtures::disk_of("before", "BEFORE", {});
        before.box = "BOX3";
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(before)));
    }
    const std::string program = test_kit::built_program("tagscr21").string();
    test_kit::ProgramTerminal t(program + " --drive-a box/ --printer labels.prn --catalog box.db --box BOX3",
                                folder_.path());
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    for (const char* name : {"ONE", "TWO", "THREE"}) {
        ASSERT_TRUE(t.start_label());
        ASSERT_TRUE(t.name_disk(name));
    }
    ASSERT_TRUE(t.leave());

    auto store = box_fixtures::open_file_store((folder_ / "box.db").string());
    ASSERT_TRUE(store);
    std::vector<box::StoredDisk> disks;
    ASSERT_FALSE(store->each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
    ASSERT_EQ(disks.size(), 4u);
    std::string labels;
    for (int slot = 1; slot <= 4; ++slot) {
        const auto& r = disks[static_cast<std::size_t>(slot - 1)].record;
        EXPECT_EQ(r.box, "BOX3");
        EXPECT_EQ(r.slot, slot) << r.disk_name;
        if (slot > 1) {
            labels += std::string(r.label_bytes.begin(), r.label_bytes.end());
        }
    }
    EXPECT_EQ(disks[3].record.disk_name, "THREE");
    EXPECT_EQ(test_kit::file_bytes(folder_ / "labels.prn"), labels);
}

// The rows that `line` takes on an 80-column terminal, as rows() gives them.
std::vector<std::string> rows_of(const std::string& line)
{
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < line.size(); at += 80) {
        auto row = line.substr(at, 80);
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
}

bool shows_line(const std::vector<std::string>& screen, const std::string& line)
{
    const auto wanted = rows_of(line);
    return std::search(screen.begin(), screen.end(), wanted.begin(), wanted.end()) != screen.end();
}

// Once the terminal is put back, a run that printed into a file says how
// many labels it added to it and how many bytes, and a run whose server was
// away says how many records wait and the command, for its own catalogue,
// that sends them.
TEST_F(BoxCatalogueRun, AfterTheExitScreenTheRunSaysWhatItPrintedAndWhatWaits)
{
    const std::string earlier = "an earlier run's label\r\n";
    test_kit::write_bytes(folder_ / "LPT1.PRN", earlier);
    const std::string gone = (folder_ / "gone").string();
    const std::string catalogue = "host=" + gone + " dbname=box password=s3cret";
    const std::string program = test_kit::built_program("tagscr21").string();
    test_kit::ProgramTerminal t(program + " --drive-a box/disk1.img --copies 2 --catalog '" + catalogue + "'",
                                folder_.path());
    ASSERT_TRUE(t.setup("J SMITH", "a", "E"));
    ASSERT_TRUE(t.choose_sort("D"));
    ASSERT_TRUE(t.start_label());
    ASSERT_TRUE(t.name_disk("FIRST"));
    ASSERT_TRUE(t.leave());

    const auto added = fs::file_size(folder_ / "LPT1.PRN") - earlier.size();
    const auto screen = t.session().rows();
    EXPECT_TRUE(shows_line(screen, "2 labels added to LPT1.PRN (" + std::to_string(added) + " bytes)")) << t.screen();
    EXPECT_TRUE(shows_line(screen, "1 record waits in DISKS.PND for host=" + gone +
                                       " dbname=box password=***; the next run sends it, or in this folder: "
                                       "tagbox 'host=" +
                                       gone + " dbname=box' sync"))
        << t.screen();
    EXPECT_TRUE(fs::exists(folder_ / "DISKS.PND"));
}

}  // namespace
