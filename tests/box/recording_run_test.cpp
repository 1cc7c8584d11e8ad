// Whole label runs in memory with a recorder: each disk the run is done
// with, or that an error broke off, is one record; a record that cannot be
// kept shows the error screen and loses no label.
#include <gtest/gtest.h>

#include <cerrno>

#include "box/disk_recorder.hpp"
#include "box/pending_records.hpp"
#include "box/sqlite_linked.hpp"
#include "box/station_recorder.hpp"
#include "machine/short_name.hpp"
#include "tests/kit/disk_entries.hpp"
#include "tests/kit/program_run.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box::Outcome;
using test_kit::ProgramRun;

class RecordingRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        auto& disk = p.drives.disks[1];
        disk.entries = {test_kit::file_entry("COMMAND.COM", 25307, machine::attribute::archive),
                        test_kit::file_entry("IO.SYS", 22100, machine::attribute::hidden),
                        test_kit::file_entry("AUTOEXEC.BAT", 12)};
        disk.identity = machine::VolumeIdentity{0x1A2B3C4D, "GAMES      "};
        disk.source = machine::DiskSource{machine::SourceKind::image, "box/disk1.img"};
        p.run.recorder = &recorder;
        p.terminal.type("\rD\r");  // past the first screen, not sorted
    }

    ProgramRun p{programs::tagscr21_profile()};
    box::MemoryRecorder recorder;
};

TEST_F(RecordingRun, ALabelledDiskKeepsItsEntriesInCatalogueOrderAndItsLabelBytes)
{
    p.terminal.type("\rGAMES 1\r");
    p.go();
    ASSERT_EQ(recorder.records.size(), 1u);
    const box::DiskRecord& disk = recorder.records[0];
    EXPECT_EQ(disk.program, "tagscr21");
    EXPECT_EQ(disk.disk_name, "GAMES 1");
    EXPECT_EQ(disk.outcome, Outcome::labelled);
    EXPECT_EQ(disk.source_kind, "image");
    EXPECT_EQ(disk.source_path, "box/disk1.img");
    EXPECT_EQ(disk.volume_label, "GAMES");
    EXPECT_EQ(disk.volume_serial, 0x1A2B3C4Du);
    EXPECT_EQ(disk.bytes_free, 2 * 354 * 512);
    ASSERT_EQ(disk.entry_count, 3);
    const std::vector<box::DiskEntry> entries{
        {"COMMAND", "COM", 25307, test_kit::dos_date(1988, 3, 5), test_kit::dos_time(9, 5),
         machine::attribute::archive},
        {"IO", "SYS", 22100, test_kit::dos_date(1988, 3, 5), test_kit::dos_time(9, 5), machine::attribute::hidden},
        {"AUTOEXEC", "BAT", 12, test_kit::dos_date(1988, 3, 5), test_kit::dos_time(9, 5), machine::attribute::archive},
    };
    EXPECT_EQ(disk.entries, entries);
    EXPECT_EQ(disk.printer_kind, "epson");
    const std::string printed = p.printed();
    EXPECT_EQ(std::string(disk.label_bytes.begin(), disk.label_bytes.end()), printed);
}

TEST_F(RecordingRun, EachDiskOfARunIsOneRecordWithItsOutcome)
{
    p.terminal.type("\rFIRST\r");
    p.terminal.type("\rXX\r");
    p.terminal.then([&] { p.drives.disks.erase(1); });  // the next ENTER finds the drive not ready
    p.terminal.type("\r");
    p.go();
    ASSERT_EQ(recorder.records.size(), 2u) << "a drive without a disk is no disk to record";
    EXPECT_EQ(recorder.records[0].outcome, Outcome::labelled);
    EXPECT_EQ(recorder.records[1].outcome, Outcome::skipped);
    EXPECT_EQ(recorder.records[1].disk_name, "XX");
    EXPECT_TRUE(recorder.records[1].label_bytes.empty());
}

// A run records the disks it read: an ENTER that finds no disk (the drive
// not ready, however often it is tried) records nothing, while a disk that
// is there but cannot be read is recorded with its error and its source.
TEST_F(RecordingRun, OnlyADiskThatIsThereIsRecordedAndAnUnreadableOneKeepsItsSource)
{
    struct Case {
        const char* what;
        void (*disk)(machine::MemoryDisk& disk);
        std::size_t records;
        int error_number;
    };
    const Case cases[] = {
        {"no disk in the drive", [](machine::MemoryDisk&) {}, 0, 0},
        {"the drive not ready", [](machine::MemoryDisk& d) { d.open_fault = machine::DeviceFault::drive_not_ready; }, 0,
         0},
        {"no volume on the disk", [](machine::MemoryDisk& d) { d.open_fault = machine::DeviceFault::unknown_media; }, 1,
         0},
        {"a read error", [](machine::MemoryDisk& d) { d.free_space_fault = machine::DeviceFault::general_failure; }, 1,
         0},
    };
    for (const auto& c : cases) {
        ProgramRun run{programs::tagscr21_profile()};
        box::MemoryRecorder records;
        run.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        if (c.records > 0) {
            auto& disk = run.drives.disks[1];
            disk.source = machine::DiskSource{machine::SourceKind::image, "box/disk2.img"};
            c.disk(disk);
        }
        run.run.recorder = &records;
        run.terminal.type("\rD\r");
        run.terminal.type("\r \r \r ");  // three tries, each error screen seen
        run.go();
        ASSERT_EQ(records.records.size(), c.records * 3) << c.what;
        for (const auto& disk : records.records) {
            EXPECT_EQ(disk.outcome, Outcome::error) << c.what;
            EXPECT_NE(disk.error_number, 0) << c.what;
            EXPECT_EQ(disk.source_kind, "image") << c.what;
            EXPECT_EQ(disk.source_path, "box/disk2.img") << c.what;
        }
    }
}

TEST_F(RecordingRun, CopiesPrintTheLabelThatManyTimesAndTheRecordKeepsOne)
{
    p.run.copies = 3;
    p.terminal.type("\rTHRICE\r");
    p.go();
    ASSERT_EQ(recorder.records.size(), 1u);
    const auto& label = recorder.records[0].label_bytes;
    const std::string one(label.begin(), label.end());
    EXPECT_EQ(p.printed(), one + one + one);
    EXPECT_EQ(p.printer.jobs_ended, 3u);
}

TEST_F(RecordingRun, ARecordThatCannotBeKeptShowsTheErrorScreenAndTheRunGoesOn)
{
    recorder.failure = box::StoreError{ENOSPC, "box.db: database or disk is full"};
    p.terminal.type("\rFULL\r");
    std::vector<std::string> error_screen;
    std::string printed_by_then;
    p.terminal.then([&] {
        error_screen = {p.line(6), p.line(14), p.text_at(16, 30, 61)};
        printed_by_then = p.printed();
        recorder.failure.reset();
    });
    p.terminal.type(" \rNEXT\r");
    p.go();
    const std::vector<std::string> expected{"                                ERROR CONDITION",
                                            "                             Disk is full",
                                            "box.db: database or disk is full"};
    EXPECT_EQ(error_screen, expected);
    EXPECT_NE(printed_by_then.find("FULL"), std::string::npos) << "the label went out all the same";
    EXPECT_EQ(p.drives.done.size(), 2u) << "the drive was told each disk is done";
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].disk_name, "NEXT");
}

TEST_F(RecordingRun, WithoutARecorderTheRunPrintsTheSameBytes)
{
    p.terminal.type("\rSAME\r");
    p.go();
    ProgramRun plain{programs::tagscr21_profile()};
    plain.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    plain.drives.disks[1] = p.drives.disks[1];
    plain.terminal.type("\rD\r\rSAME\r");
    plain.go();
    EXPECT_EQ(plain.printed(), p.printed());
    EXPECT_EQ(plain.row(15), p.row(15));
}

std::vector<std::string> tree_paths(const box::DiskRecord& disk)
{
    std::vector<std::string> paths;
    for (const auto& file : disk.tree) {
        paths.push_back(file.path);
    }
    return paths;
}

machine::TreeEntry below(const std::string& path, std::uint32_t size, std::uint8_t attributes)
{
    return {path, {machine::short_name(path.substr(path.rfind('\\') + 1)), attributes, 0, 0, size}, 0};
}

constexpr std::string_view sha256_of_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// An image's record holds its whole tree, root first, with each file's
// SHA-256; a file whose bytes cannot be read keeps none and leaves a note,
// and the bounds the walk reached are said. The label is the same bytes.
TEST_F(RecordingRun, AnImagesRecordHoldsItsWholeTreeWithEachFilesDigest)
{
    auto& disk = p.drives.disks[1];
    disk.entries.push_back({machine::short_name("GAMES"), machine::attribute::directory, 0, 0, 0});
    disk.below_root = {below("GAMES\\DOOM.EXE", 3, machine::attribute::archive),
                       below("GAMES\\SAVE", 0, machine::attribute::directory)};
    disk.tree_bound_reached = true;
    disk.contents = {{"COMMAND.COM", {'a', 'b', 'c'}}, {"IO.SYS", {}}, {"GAMES\\DOOM.EXE", {'a', 'b', 'c'}}};
    const auto plain_disk = disk;
    p.terminal.type("\rTREE\r");
    p.go();
    ASSERT_EQ(recorder.records.size(), 1u);
    const auto& record = recorder.records[0];
    EXPECT_EQ(record.tree_scope, box::TreeScope::whole);
    EXPECT_EQ(tree_paths(record), (std::vector<std::string>{"COMMAND.COM", "IO.SYS", "AUTOEXEC.BAT", "GAMES",
                                                            "GAMES\\DOOM.EXE", "GAMES\\SAVE"}));
    EXPECT_EQ(record.tree[0].sha256, sha256_of_abc);
    EXPECT_EQ(record.tree[1].sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(record.tree[2].sha256, "") << "its bytes are not there";
    EXPECT_EQ(record.tree[3].sha256, "");
    EXPECT_EQ(record.tree[4].sha256, sha256_of_abc);
    EXPECT_EQ(record.tree[4].size, 3u);
    EXPECT_EQ(record.tree_notes,
              "AUTOEXEC.BAT: its bytes cannot be read whole (no such file)\nstopped at 16384 entries\n");
    EXPECT_EQ(record.entry_count, 4) << "the root entries as before";

    ProgramRun plain{programs::tagscr21_profile()};
    plain.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    plain.drives.disks[1] = plain_disk;
    plain.terminal.type("\rD\r\rTREE\r");
    plain.go();
    EXPECT_EQ(plain.printed(), p.printed());
}

// A label run's record keeps the FILE_ID.DIZ of the disk's root as text,
// its code page 437 bytes as their glyphs; the label is the same bytes.
TEST_F(RecordingRun, AnImagesRecordKeepsTheDescriptionOfItsRoot)
{
    auto& disk = p.drives.disks[1];
    const std::string description = "Spiele f\x81r DOS\r\n\xC9\xCD\xBB\r\n";
    disk.entries.push_back(test_kit::file_entry("FILE_ID.DIZ", static_cast<std::uint32_t>(description.size())));
    disk.contents = {{"FILE_ID.DIZ", std::vector<std::uint8_t>(description.begin(), description.end())}};
    p.terminal.type("\rDIZ\r");
    p.go();
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].description, "Spiele für DOS\n╔═╗\n");
    EXPECT_EQ(recorder.records[0].tree_notes.find("FILE_ID.DIZ"), std::string::npos) << recorder.records[0].tree_notes;
}

// A real device gives its root alone unless the run is given
// --whole-device: reading every folder at floppy speed is asked for.
TEST_F(RecordingRun, ADeviceGivesItsRootAloneUnlessAskedForTheWholeTree)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        ProgramRun run{programs::tagscr21_profile()};
        box::MemoryRecorder kept;
        run.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
        auto& disk = run.drives.disks[1];
        disk.entries = {test_kit::file_entry("README.TXT", 3),
                        {machine::short_name("GAMES"), machine::attribute::directory, 0, 0, 0}};
        disk.below_root = {below("GAMES\\DOOM.EXE", 3, machine::attribute::archive)};
        disk.contents = {{"README.TXT", {'a', 'b', 'c'}}, {"GAMES\\DOOM.EXE", {'a', 'b', 'c'}}};
        disk.source = machine::DiskSource{machine::SourceKind::device, "/dev/fd0"};
        run.run.recorder = &kept;
        run.run.whole_device = whole;
        run.terminal.type("\rD\r\rDEVICE\r");
        run.go();
        ASSERT_EQ(kept.records.size(), 1u);
        const auto& record = kept.records[0];
        EXPECT_EQ(record.tree_scope, whole ? box::TreeScope::whole : box::TreeScope::root);
        const std::vector<std::string> whole_tree{"README.TXT", "GAMES", "GAMES\\DOOM.EXE"};
        const std::vector<std::string> root_alone{"README.TXT", "GAMES"};
        EXPECT_EQ(tree_paths(record), whole ? whole_tree : root_alone);
        EXPECT_EQ(record.tree[0].sha256, whole ? std::string(sha256_of_abc) : std::string());
    }
}

// A station whose server is away labels as any other: each label prints,
// nothing else shows, and the records wait in the station's file in order.
TEST_F(RecordingRun, WithTheServerAwayTheLabelsPrintAndTheRecordsWait)
{
    test_kit::TempFolder folder;
    box::PendingRecords pending(box::linked_sqlite(), folder / box::pending_file_name);
    int tries = 0;
    const box::ServerOpener still_away = [&]() -> std::variant<std::unique_ptr<box::BoxStore>, box::OpeningFault> {
        ++tries;
        return box::OpeningFault{true, "server: connection refused"};
    };
    box::StationRecorder station(nullptr, still_away, pending, "desk-2", std::chrono::seconds(0));
    p.run.recorder = &station;
    // An error screen after the first label would take the ENTER meant for
    // the second disk, which would then never be labelled.
    p.terminal.type("\rFIRST\r\rSECOND\rE");
    EXPECT_TRUE(p.go()) << "the run reached its end";
    const std::string printed = p.printed();
    EXPECT_NE(printed.find("FIRST"), std::string::npos);
    EXPECT_NE(printed.find("SECOND"), std::string::npos);
    EXPECT_EQ(std::get<std::size_t>(pending.waiting()), 2u);
    EXPECT_EQ(tries, 2) << "the server is asked again before each record";
}

}  // namespace
