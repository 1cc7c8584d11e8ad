// The lines a label run writes after its exit screen: what it added to its
// printer file, and the records that wait for the server with the command
// that sends them, which can be typed as it stands.
#include "programs/closing_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/tmux_session.hpp"

namespace {

TEST(ClosingLines, SayHowManyLabelsAndBytesThePrinterFileGot)
{
    EXPECT_EQ(programs::labels_added_line(1, "LPT1.PRN", 1234), "1 label added to LPT1.PRN (1234 bytes)");
    EXPECT_EQ(programs::labels_added_line(2, "out/labels.prn", 1), "2 labels added to out/labels.prn (1 byte)");
    EXPECT_EQ(programs::labels_added_line(3, "a\x1b[2Jb.prn", 9), "3 labels added to a?[2Jb.prn (9 bytes)");
}

// The command names the catalogue the run was given, so that it works when
// pasted: quoted where the shell would split or read it, and without the
// password, which libpq then takes from ~/.pgpass or PGPASSWORD.
TEST(ClosingLines, TheWaitingRecordsLineNamesTheCatalogueAsACommandToType)
{
    struct Case {
        std::string where;
        std::string catalogue_shown;
        std::string command_word;
    };
    const std::vector<Case> cases{
        {"postgresql://tagbox@server/box", "postgresql://tagbox@server/box", "postgresql://tagbox@server/box"},
        {"postgres://ann:s3cret@desk1:5433/box", "postgres://ann:***@desk1:5433/box", "postgres://ann@desk1:5433/box"},
        {"postgresql://desk1/box?user=ann&password=s3cret&sslmode=require",
         "postgresql://desk1/box?user=ann&password=***&sslmode=require",
         "'postgresql://desk1/box?user=ann&sslmode=require'"},
        {"postgresql://desk1/box?password=s3cret", "postgresql://desk1/box?password=***", "postgresql://desk1/box"},
        {"host=desk1 dbname=box", "host=desk1 dbname=box", "'host=desk1 dbname=box'"},
        {"host=desk1 password = 's3 cr\\'et' dbname=box", "host=desk1 password = *** dbname=box",
         "'host=desk1 dbname=box'"},
        {"dbname=box password=s3cret", "dbname=box password=***", "dbname=box"},
        {"host=/run/club's dbname=box", "host=/run/club's dbname=box", "'host=/run/club'\\''s dbname=box'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(programs::waiting_records_line(3, "DISKS.PND", c.where),
                  "3 records wait in DISKS.PND for " + c.catalogue_shown +
                      "; the next run sends them, or in this folder: tagbox " + c.command_word + " sync")
            << c.where;
        // The shell reads the word back as the catalogue without its password.
        const auto read_back = test_kit::shell_output("printf '%s' " + c.command_word);
        EXPECT_EQ(read_back.find("s3"), std::string::npos) << c.where;
        EXPECT_NE(read_back, "") << c.where;
    }
    EXPECT_EQ(programs::waiting_records_line(1, "DISKS.PND", "dbname=box"),
              "1 record waits in DISKS.PND for dbname=box; the next run sends it, or in this folder: tagbox "
              "dbname=box sync");
}

}  // namespace
