// A disk's description as tagbox add keeps it from images made with mtools:
// the FILE_ID.DIZ of the root (before its DESC.SDI), one inside a ZIP made
// with Debian's zip, the code page 437 bytes as their glyphs, CR LF and
// Ctrl-Z as DOS wrote text, and a description past the bound cut with a
// note of the tree; show and find --text give it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "box/disk_description.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// Lines of text, `count` bytes in all, each line "LINE nnnn" and CR LF.
std::string long_text(std::size_t count)
{
    std::string text;
    for (int line = 0; text.size() < count; ++line) {
        text += "LINE " + std::to_string(1000 + line) + "\r\n";
    }
    return text.substr(0, count);
}

// The same text as kept: LF ends each line, the last one too.
std::string kept_lines(std::string text)
{
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text.ends_with('\n') ? text : text + '\n';
}

class DiskDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test_kit::mtools_available() || std::system("command -v zip >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "mtools or zip is not installed";
        }
    }

    // A ZIP made with zip in a folder of its own, of the files given (each
    // member compressed as zip does by default), its bytes.
    std::string zip_of(const std::string& name, const std::vector<test_kit::FloppyFile>& files)
    {
        const auto work = folder / ("zip-" + name);
        fs::create_directories(work);
        std::string members;
        for (const auto& file : files) {
            test_kit::write_bytes(work / file.name, file.content);
            members += " " + test_kit::shell_quoted(file.name);
        }
        const std::string command =
            "cd " + test_kit::shell_quoted(work.string()) + " && zip -q -9 " + test_kit::shell_quoted(name) + members;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return test_kit::file_bytes(work / name);
    }

    // The record tagbox add keeps of an image holding `files`.
    box::DiskRecord added(const std::string& name, const std::vector<test_kit::FloppyFile>& files)
    {
        const auto image = folder / (name + ".img");
        EXPECT_TRUE(test_kit::make_floppy(image, "1440", "", files));
        const auto ran = box_fixtures::run_tagbox({catalogue(), "add", image.string()});
        EXPECT_EQ(ran.status, 0) << ran.err;
        auto store = box_fixtures::open_file_store(catalogue());
        const auto disks = std::get<std::vector<box::StoredDisk>>(store->disks_called(name + ".img"));
        EXPECT_EQ(disks.size(), 1u);
        return disks.empty() ? box::DiskRecord{} : disks.front().record;
    }

    [[nodiscard]] std::string catalogue() const { return (folder / "box.db").string(); }

    test_kit::TempFolder folder;
};

TEST_F(DiskDescription, AddKeepsTheDescriptionOfTheRootOrOfAnArchiveThereAsText)
{
    struct Case {
        std::string name;
        std::vector<test_kit::FloppyFile> files;
        std::string description;
        std::string notes;
    };
    const std::string cut_note = ": the description is cut at 4096 bytes of its 10000\n";
    const std::vector<Case> cases{
        // ä ö ü ß in code page 437, a box-drawing line, CR LF; a Ctrl-Z and
        // what follows it are no part of the text.
        {"root",
         {{"README.TXT", "x"},
          {"FILE_ID.DIZ",
           "M\x84rchen \x94l \x81"
           "ber Stra\xE1"
           "e\r\n\xC4\xC4\xC4\r\n\r\n\x1A"
           "garbage"}},
         "Märchen öl über Straße\n───\n",
         ""},
        {"sdi", {{"DESC.SDI", "Spiel\tvon 1991\n"}}, "Spiel\tvon 1991\n", ""},
        {"both", {{"DESC.SDI", "second\r\n"}, {"FILE_ID.DIZ", "first\r\n"}}, "first\n", ""},
        {"zipped",
         {{"README.TXT", "x"},
          {"PACK.ZIP", zip_of("pack.zip", {{"readme.txt", "abc"},
                                           {"file_id.diz",
                                            "PACK 2.0 \xAE"
                                            "deluxe\xAF\r\nA game\r\n"}})}},
         "PACK 2.0 «deluxe»\nA game\n",
         ""},
        {"rootfirst",
         {{"FILE_ID.DIZ", "on the disk\r\n"}, {"PACK.ZIP", zip_of("p.zip", {{"FILE_ID.DIZ", "in the zip\r\n"}})}},
         "on the disk\n",
         ""},
        {"huge", {{"FILE_ID.DIZ", long_text(10000)}}, kept_lines(long_text(4096)), "FILE_ID.DIZ" + cut_note},
        {"hugezip",
         {{"BIG.ZIP", zip_of("big.zip", {{"FILE_ID.DIZ", long_text(10000)}})}},
         kept_lines(long_text(4096)),
         "BIG.ZIP/FILE_ID.DIZ" + cut_note},
        {"none", {{"README.TXT", "x"}, {"PACK.ZIP", zip_of("n.zip", {{"a.txt", "a"}})}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = added(c.name, c.files);
        EXPECT_EQ(record.description, c.description);
        EXPECT_EQ(record.tree_notes, c.notes);
    }
    EXPECT_EQ(box::description_bound, 4096u);
}

TEST_F(DiskDescription, ShowGivesItAndFindTextFindsItsLines)
{
    added("games", {{"FILE_ID.DIZ",
                     "Doom II\tshareware\tv1.9\r\nEin Spiel f\x81r \x8E"
                     "rger\r\n"}});
    added("tools", {{"FILE_ID.DIZ", "dBASE tools\r\n"}});
    const auto shown = box_fixtures::run_tagbox({catalogue(), "show", "games.img"});
    EXPECT_NE(shown.out.find("\nDescription\n  Doom II shareware       v1.9\n  Ein Spiel für Ärger\n\n"),
              std::string::npos)
        << shown.out;

    const auto found = box_fixtures::run_tagbox({catalogue(), "find", "--text", "ärger"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("games.img"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("\n       description: Ein Spiel für Ärger\n"), std::string::npos) << found.out;
    EXPECT_EQ(found.out.find("tools.img"), std::string::npos) << found.out;

    const auto tabbed = box_fixtures::run_tagbox({catalogue(), "find", "--text", "SHAREWARE"});
    EXPECT_NE(tabbed.out.find("\n       description: Doom II shareware       v1.9\n"), std::string::npos) << tabbed.out;

    const auto none = box_fixtures::run_tagbox({catalogue(), "find", "--text", "quake"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "tagbox: no disk's description or note holds 'quake'\n");
}

}  // namespace
