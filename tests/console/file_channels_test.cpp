/*
 * Exercises the console's numbered file channels against an in-memory file store: quoted records
 * go out, fields come back by a rule that also takes hand-edited lines, and the store's failures
 * turn into run-time error numbers. A channel is opened, used and closed, and the same number can
 * then be opened again. Output is gathered in a buffer and takes the old file's place only at the
 * close. When a close fails, the channel stays taken until release_file_channels frees it.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "console/run_error.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/memory_machine.hpp"
#include "tests/kit/run_errors.hpp"

namespace {

using test_kit::error_of;

class FileChannels : public ::testing::Test {
protected:
    test_kit::MemoryMachine m;
    console::Console& con = m.con;

    // The error number and detail line that `operation` raises.
    std::pair<int, std::string> failure_of(auto operation)
    {
        try {
            operation();
        } catch (const console::RunError& error) {
            return {error.number(), error.detail()};
        }
        // Number 0 stands for "nothing raised", so a test that expects an error fails with a plain
        // mismatch. Exceptions of other types pass through.
        return {0, ""};
    }

    // Reads just `count` fields, so bytes after the last one go unnoticed; if the file ends
    // sooner, the RunError leaves this helper with the channel still open.
    std::vector<std::string> read_fields(const std::string& bytes, int count)
    {
        m.put_file("F", bytes);
        con.open_input("F", 1);
        std::vector<std::string> fields;
        for (int i = 0; i < count; ++i) {
            fields.push_back(con.read_field(1));
        }
        con.close_file(1);
        return fields;
    }
};

TEST_F(FileChannels, RecordIsQuotedFieldsAndReadsBackUnchanged)
{
    con.open_output("F", 1);
    con.write_record(1, {"SMITH, J", " a ", ""});
    con.close_file(1);
    // The quotes are what keep the comma and the outer blanks inside their fields, and they make
    // the empty field visible.
    EXPECT_EQ(m.file("F"), "\"SMITH, J\",\" a \",\"\"\r\n");
    con.open_input("F", 1);
    EXPECT_EQ(con.read_field(1), "SMITH, J");
    EXPECT_EQ(con.read_field(1), " a ");
    EXPECT_EQ(con.read_field(1), "");
    EXPECT_EQ(error_of([&] { con.read_field(1); }), 62);
}

struct ReadCase {
    std::string bytes;
    std::vector<std::string> fields;
};

// FileChannels is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class FieldRule : public FileChannels, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldRule, ReadsHandEditedLines)
{
    const auto& c = GetParam();
    EXPECT_EQ(read_fields(c.bytes, static_cast<int>(c.fields.size())), c.fields);
}

// Unquoted fields lose the blanks around them and end at a comma or a line end. In the two long
// cases the field is cut to 255 characters and the other 45 are skipped, so the next read gives
// "b" and not the leftover.
INSTANTIATE_TEST_SUITE_P(
    Lines, FieldRule,
    ::testing::Values(ReadCase{"ME,a,E\r\n", {"ME", "a", "E"}}, ReadCase{"  ME  , a ,E", {"ME", "a", "E"}},
                      ReadCase{"\"A\"  ,\"b\"\r\n\"E\"", {"A", "b", "E"}},
                      ReadCase{"\"SALES\"x,\"a\"", {"SALES", "x", "a"}},   // the rest waits for the next field
                      ReadCase{"\"ME\",\"a\",\"E\"\n", {"ME", "a", "E"}},  // no CR
                      ReadCase{"ME\na\nE\n", {"ME", "a", "E"}},
                      ReadCase{"\"ME\",\"a\",\"E\"\x1a,\"junk\"", {"ME", "a", "E"}},
                      ReadCase{std::string(300, 'n') + ",b,E", {std::string(255, 'n'), "b", "E"}},
                      ReadCase{"\"" + std::string(300, 'q') + "\",b,E", {std::string(255, 'q'), "b", "E"}}),
    [](const auto& test_case) { return test_kit::numbered(test_case.index, test_case.param.bytes); });

TEST_F(FileChannels, ByteTwentySixEndsTheFile)
{
    m.put_file("F", "\"ME\",\x1a\"a\",\"E\"");
    con.open_input("F", 1);
    // The comma promises another field, but byte 26 stands where it would begin, so the next read
    // raises 62 and does not return an empty text.
    EXPECT_EQ(con.read_field(1), "ME");
    EXPECT_EQ(error_of([&] { con.read_field(1); }), 62);
}

// A field is read from the first 64 KiB of a file only: a settings file is
// small, and a link to a device that never ends would be read for ever.
TEST_F(FileChannels, NothingPast64KiBIsRead)
{
    const std::size_t limit = 64 * 1024;
    m.put_file("F", std::string(limit, 'n'));
    // The field is cut to 255 characters, yet the reader goes on to look for its end, which here
    // falls exactly at the limit.
    con.open_input("F", 1);
    EXPECT_EQ(con.read_field(1), std::string(255, 'n')) << "64 KiB is still read";
    con.close_file(1);
    for (const std::size_t size : {limit + 1, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        // Zero bytes hold no comma or line end, so the search for the field's end runs into the
        // limit. The number is the same 62 as at the end of a file; only the detail tells them
        // apart.
        m.put_file("F", std::string(size, '\0'));
        con.open_input("F", 1);
        EXPECT_EQ(failure_of([&] { con.read_field(1); }), std::make_pair(62, std::string("F: larger than 64 KiB")));
        // Channel 1 is freed for the next pass, which opens it again.
        con.release_file_channels();
    }
    m.put_file("F", "ME," + std::string(2 * limit, ' '));
    con.open_input("F", 1);
    EXPECT_EQ(con.read_field(1), "ME") << "what comes before the limit is read";
}

TEST_F(FileChannels, TheStoresRefusalsSayWhatHappened)
{
    m.files.faults.open_input = machine::not_a_regular_file;
    EXPECT_EQ(failure_of([&] { con.open_input("DSET", 1); }),
              std::make_pair(75, std::string("DSET: not a regular file")));
    m.files.faults.open_output = machine::not_a_regular_file;
    EXPECT_EQ(failure_of([&] { con.open_output("DSET", 1); }),
              std::make_pair(75, std::string("DSET: not a regular file")));
    // Without this the next open would be refused and the commit fault never reached.
    m.files.faults.open_output = 0;

    m.files.faults.commit = ENOSPC;
    m.files.faults.commit_loses_old_file = true;
    con.open_output("DSET", 1);
    con.write_record(1, {"new"});
    EXPECT_EQ(failure_of([&] { con.close_file(1); }),
              std::make_pair(61, std::string("DSET: rewritten in place and lost: No space left on device")));
}

TEST_F(FileChannels, MissingFileLeavesTheChannelFree)
{
    // The second open uses the same channel and raises nothing, so a failed open does not take it.
    EXPECT_EQ(error_of([&] { con.open_input("NONE", 1); }), 53);
    m.put_file("F", "x");
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 0);
}

TEST_F(FileChannels, FailedCloseKeepsTheChannelTakenAndTheOldFile)
{
    m.put_file("F", "old");
    m.files.faults.commit = EROFS;
    con.open_output("F", 1);
    con.write_record(1, {"new"});
    EXPECT_EQ(error_of([&] { con.close_file(1); }), 70);
    // 55 comes from the channel, not from the file: the failed close has left it in use.
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 55);
    EXPECT_EQ(m.file("F"), "old");
    con.release_file_channels();
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 0);
}

TEST_F(FileChannels, WritesGoOutInFullBuffers)
{
    m.files.faults.write = ENOSPC;
    con.open_output("F", 1);
    // The record is 400 characters, two quotes and CR LF, 404 bytes in all, and stays in the
    // buffer, so the write fault is not met yet. The second record makes 808 bytes, which forces a
    // write and raises 61. A full disk can thus show up at a later record than the one that caused
    // it.
    EXPECT_EQ(error_of([&] { con.write_record(1, {std::string(400, 'a')}); }), 0);
    EXPECT_EQ(error_of([&] { con.write_record(1, {std::string(400, 'a')}); }), 61);
}

TEST_F(FileChannels, HostErrorsOfOpeningBecomeTheirNumbers)
{
    m.files.faults.open_output = EACCES;
    EXPECT_EQ(error_of([&] { con.open_output("F", 1); }), 75);
    m.files.faults.open_output = EROFS;
    EXPECT_EQ(error_of([&] { con.open_output("F", 1); }), 70);
    m.files.faults.open_input = ENOMEDIUM;
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 71);
}

}  // namespace
