#include <gtest/gtest.h>

#include <cerrno>

#include "console/run_error.hpp"
#include "tests/kit/memory_machine.hpp"
#include "tests/kit/run_errors.hpp"

namespace {

using test_kit::error_of;

class FileChannels : public ::testing::Test {
protected:
    test_kit::MemoryMachine m;
    console::Console& con = m.con;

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

class FieldRule : public FileChannels, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FieldRule, ReadsHandEditedLines)
{
    const auto& c = GetParam();
    EXPECT_EQ(read_fields(c.bytes, static_cast<int>(c.fields.size())), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FieldRule,
    ::testing::Values(ReadCase{"ME,a,E\r\n", {"ME", "a", "E"}}, ReadCase{"  ME  , a ,E", {"ME", "a", "E"}},
                      ReadCase{"\"A\"  ,\"b\"\r\n\"E\"", {"A", "b", "E"}},
                      ReadCase{"\"SALES\"x,\"a\"", {"SALES", "x", "a"}},  // the rest waits for the next field
                      ReadCase{"\"ME\",\"a\",\"E\"\n", {"ME", "a", "E"}},  // no CR
                      ReadCase{"ME\na\nE\n", {"ME", "a", "E"}},
                      ReadCase{"\"ME\",\"a\",\"E\"\x1a,\"junk\"", {"ME", "a", "E"}},
                      ReadCase{std::string(300, 'n') + ",b,E", {std::string(255, 'n'), "b", "E"}},
                      ReadCase{"\"" + std::string(300, 'q') + "\",b,E", {std::string(255, 'q'), "b", "E"}}));

TEST_F(FileChannels, ByteTwentySixEndsTheFile)
{
    m.put_file("F", "\"ME\",\x1a\"a\",\"E\"");
    con.open_input("F", 1);
    EXPECT_EQ(con.read_field(1), "ME");
    EXPECT_EQ(error_of([&] { con.read_field(1); }), 62);
}

TEST_F(FileChannels, MissingFileLeavesTheChannelFree)
{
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
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 55);
    EXPECT_EQ(m.file("F"), "old");
    con.release_file_channels();
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 0);
}

TEST_F(FileChannels, WritesGoOutInFullBuffers)
{
    m.files.faults.write = ENOSPC;
    con.open_output("F", 1);
    EXPECT_EQ(error_of([&] { con.write_record(1, {std::string(400, 'a')}); }), 0);
    EXPECT_EQ(error_of([&] { con.write_record(1, {std::string(400, 'a')}); }), 61);
}

TEST_F(FileChannels, HostErrorsOfOpeningBecomeTheirNumbers)
{
    m.files.faults.open_output = EACCES;
    EXPECT_EQ(error_of([&] { con.open_output("F", 1); }), 70);
    m.files.faults.open_input = ENOMEDIUM;
    EXPECT_EQ(error_of([&] { con.open_input("F", 1); }), 71);
}

}  // namespace
