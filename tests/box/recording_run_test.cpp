// Whole label runs in memory with a recorder: each disk the run is done
// with, or that an error broke off, is one record; a record that cannot be
// kept shows the error screen and loses no label.
#include <gtest/gtest.h>

#include <cerrno>

#include "box/disk_recorder.hpp"
#include "box/pending_records.hpp"
#include "box/sqlite_linked.hpp"
#include "box/station_recorder.hpp"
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
    ASSERT_EQ(recorder.records.size(), 3u);
    EXPECT_EQ(recorder.records[0].outcome, Outcome::labelled);
    EXPECT_EQ(recorder.records[1].outcome, Outcome::skipped);
    EXPECT_EQ(recorder.records[1].disk_name, "XX");
    EXPECT_TRUE(recorder.records[1].label_bytes.empty());
    EXPECT_EQ(recorder.records[2].outcome, Outcome::error);
    EXPECT_EQ(recorder.records[2].error_number, 71);
    EXPECT_EQ(recorder.records[2].disk_name, "") << "the name prompt was never reached";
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
