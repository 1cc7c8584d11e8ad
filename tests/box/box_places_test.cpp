// Where each disk sits, its note, its tags, its name, its removal, on both
// stores (the SQLite file and the PostgreSQL store on the test process's
// private server): a box filled by a label run or tagbox add takes its
// slots in order, and two stations filling one box at once never give one
// slot twice, a record that waited for the server among them; tagbox moves
// disks, refuses a slot taken or makes room at it, keeps notes and tags and
// finds by tag, renames a disk while its label keeps the printed name, and
// removes a disk so wholly that a find finds nothing of it; each change is
// logged with its station and show lists them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <set>

#include "box/disk_recorder.hpp"
#include "box/pending_records.hpp"
#include "box/sqlite_linked.hpp"
#include "box/sqlite_schema.hpp"
#include "box/station_recorder.hpp"
#include "programs/box/tagbox_command_line.hpp"
#include "programs/command_line.hpp"
#include "tests/box/box_fixtures.hpp"
#include "tests/box/server_fixtures.hpp"
#include "tests/box/tagbox_runs.hpp"
#include "tests/kit/disk_entries.hpp"
#include "tests/kit/fat_image_builder.hpp"
#include "tests/kit/program_run.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using box_fixtures::disk_of;
using box_fixtures::run_tagbox;

// Checks places, notes, tags, names and removal against two kinds of catalogue, each given by a
// pair of functions: one makes an empty catalogue and returns its place, the other opens a store
// on that place. The fixture keeps one store open and runs tagbox on the same place, so what the
// command writes is read back through the store, and what the store adds is seen by the command.
// The place is all a further connection needs, which the forked stations rely on. The upgrade and
// the command-line tests stand outside the fixture and run once.
struct PlacesStore {
    const char* name;
    // The place of a new, empty catalogue; empty with `why_not` when the kind cannot run here.
    std::string (*make_place)(const test_kit::TempFolder& folder, std::string& why_not);
    // Opens one more connection to a place that make_place gave. SetUp takes null as a failed
    // test, not as a reason to skip.
    std::unique_ptr<box::BoxStore> (*open)(const std::string& place);
};

// The lambdas capture nothing, and only so do they convert to the plain function pointers of
// PlacesStore.
const PlacesStore places_stores[] = {
    {"sqlite", [](const test_kit::TempFolder& folder, std::string&) { return (folder / "box.db").string(); },
     [](const std::string& place) -> std::unique_ptr<box::BoxStore> { return box_fixtures::open_file_store(place); }},
    {"postgresql",
     [](const test_kit::TempFolder&, std::string& why_not) -> std::string {
         // Without a server the place stays empty, which makes SetUp skip the test with the text
         // in why_not.
         auto* server = test_kit::PostgresServer::shared(why_not);
         return server != nullptr ? server->new_database("places") : std::string();
     },
     [](const std::string& place) -> std::unique_ptr<box::BoxStore> { return box_fixtures::open_server_store(place); }},
};

class BoxPlaces : public testing::TestWithParam<PlacesStore> {
protected:
    void SetUp() override
    {
        // Both the skip and the failed assertion return from SetUp and keep the test's body from
        // running, so a body may use store_ without checking it.
        std::string why_not;
        place_ = GetParam().make_place(folder_, why_not);
        if (place_.empty()) {
            GTEST_SKIP() << why_not;
        }
        store_ = GetParam().open(place_);
        ASSERT_TRUE(store_) << place_;
    }

    std::vector<box::StoredDisk> every_disk()
    {
        std::vector<box::StoredDisk> disks;
        // A result that counts as true is an error. It is reported here without ending the test,
        // and the disks read up to then are still returned.
        EXPECT_FALSE(store_->each_disk(true, [&](const box::StoredDisk& disk) { disks.push_back(disk); }));
        return disks;
    }

    // Each disk's place, in the order recorded.
    std::vector<std::string> places()
    {
        std::vector<std::string> shown;
        for (const auto& disk : every_disk()) {
            // A disk in no box gives an empty string and keeps its position, so in a catalogue
            // where nothing was removed the first string belongs to disk 1, the second to disk 2
            // and so on.
            shown.push_back(box::place_text(disk.record.box, disk.record.slot));
        }
        return shown;
    }

    box_fixtures::Ran tagbox(std::vector<std::string> words)
    {
        // The place goes in front of the command, so a test writes only what follows it: {"box",
        // "BOX3"} runs as the place, then box, then BOX3. The words are a copy, and the caller's
        // list stays as it was.
        words.insert(words.begin(), place_);
        return run_tagbox(words);
    }

    // An image of one file, for tagbox add.
    std::string image(const std::string& name, std::string_view file11)
    {
        // The name is in the 11-character form of a FAT directory: eight for the name, filled up
        // with blanks, then three for the extension, with no dot. "A       COM" is A.COM.
        const auto bytes = test_kit::FatImageBuilder(test_kit::floppy_format("1.44M")).add(file11, 0x20, 100).build();
        const auto path = folder_ / name;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the image is complete on disk before tagbox opens the returned path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    void add(const box::DiskRecord& disk)
    {
        auto kept = store_->add(disk);
        // The message is worked out only when the assertion fails, and then the variant does hold
        // the error; std::get would throw on a disk that was kept. A failure leaves this helper
        // but not the test that called it.
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(kept)) << std::get<box::StoreError>(kept).message;
    }

    // The order matters: members are destroyed from the last to the first, so the store closes its
    // connection before the folder that may hold its file is destroyed.
    test_kit::TempFolder folder_;
    std::string place_;
    std::unique_ptr<box::BoxStore> store_;
};

// The run of three disks of a label program, named ONE, TWO and THREE;
// what it printed.
std::string label_run_of_three(box::DiskRecorder* recorder)
{
    test_kit::ProgramRun p{programs::tagscr21_profile()};
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    auto& disk = p.drives.disks[1];
    disk.entries = {test_kit::file_entry("COMMAND.COM", 25307, machine::attribute::archive)};
    disk.source = machine::DiskSource{machine::SourceKind::image, "box/disk1.img"};
    // A null recorder is allowed and gives the run that the recorded one is compared with.
    p.run.recorder = recorder;
    p.terminal.type("\rD\r");
    // The keys are queued before the run starts. Each label takes an Enter to begin it and a name
    // ended by Enter; after the third, an E leaves the program instead.
    p.terminal.type("\rONE\r\rTWO\r\rTHREE\rE");
    // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(p.go());
    return p.printed();
}

TEST_P(BoxPlaces, ALabelRunWithABoxFillsItsSlotsInOrderAndPrintsTheSameBytes)
{
    box::StoreRecorder recorder(*store_, "desk-1", "BOX3");
    const std::string printed = label_run_of_three(&recorder);
    // The second run has no recorder, so equal bytes show that recording changes nothing on the
    // printer.
    EXPECT_EQ(printed, label_run_of_three(nullptr));
    EXPECT_EQ(places(), (std::vector<std::string>{"BOX3/1", "BOX3/2", "BOX3/3"}));
    const auto listed = tagbox({"box", "BOX3"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("ONE"), std::string::npos);
    // The positions in the text stand for the order of the list. Had TWO been missing, find would
    // give npos, the greatest value, and the next comparison would fail.
    EXPECT_LT(listed.out.find("ONE"), listed.out.find("TWO"));
    EXPECT_LT(listed.out.find("TWO"), listed.out.find("THREE"));
    EXPECT_NE(listed.out.find("  BOX3/3\n"), std::string::npos) << listed.out;
}

TEST_P(BoxPlaces, TagboxAddPutsEachImageInTheNextSlotOfItsBox)
{
    const auto added = tagbox({"add", image("a.img", "A       COM"), "--box", "BOX3"});
    ASSERT_EQ(added.status, 0) << added.err;
    // Images named in one command take their slots in the order of the words: b.img gets 2 and
    // c.img gets 3, after the slot 1 of the command before.
    ASSERT_EQ(tagbox({"add", image("b.img", "B       COM"), image("c.img", "C       COM"), "--box", "BOX3"}).status, 0);
    ASSERT_EQ(tagbox({"add", image("d.img", "D       COM")}).status, 0);
    EXPECT_EQ(places(), (std::vector<std::string>{"BOX3/1", "BOX3/2", "BOX3/3", ""}));
    const auto listed = tagbox({"list"});
    // The free bytes follow from the image: a 1.44M disk has 2,847 data sectors of 512 bytes, the
    // file of 100 bytes takes one, and 2,846 times 512 is 1,457,152.
    EXPECT_TRUE(std::regex_search(listed.out,
                                  std::regex("c\\.img on [^\n]*  1 entries  1,457,152 bytes free  added  BOX3/3\n")))
        << listed.out;
    const auto json = tagbox({"list", "--json"});
    // The closing brace belongs to the text looked for: it ends the number, so that slot 2 cannot
    // be matched by 20. A disk in no box has an empty box and a null slot.
    EXPECT_NE(json.out.find("\"box\": \"BOX3\", \"slot\": 2}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"box\": \"\", \"slot\": null}"), std::string::npos) << json.out;
    const auto nothing = tagbox({"box", "BOX9"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "");
    EXPECT_EQ(nothing.err, "tagbox: no disk in box BOX9\n");
}

TEST_P(BoxPlaces, MoveTakesFreeSlotsRefusesATakenOneAndInsertMakesRoom)
{
    for (const char* key : {"a", "b", "c"}) {
        auto disk = disk_of(key, std::string("DISK ") + key, {"A.COM"});
        // Only the box is set. The store picks the slot, so disks 1, 2 and 3 get BOX3/1, BOX3/2
        // and BOX3/3.
        disk.box = "BOX3";
        add(disk);
    }
    add(disk_of("d", "DISK d", {"D.COM"}));
    // A box without a slot means the place after its last disk; BOX1 is still empty, so that is
    // slot 1.
    EXPECT_EQ(tagbox({"move", "4", "BOX1", "--station", "desk-7"}).out, "disk 4 in BOX1/1\n");
    const auto refused = tagbox({"move", "4", "BOX3/2"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tagbox: BOX3/2 holds disk 2; nothing moved (--insert makes room)\n");
    EXPECT_EQ(places(), (std::vector<std::string>{"BOX3/1", "BOX3/2", "BOX3/3", "BOX1/1"})) << "nothing moved";
    const auto inserted = tagbox({"move", "DISK d", "BOX3/2", "--insert", "--station", "desk-7"});
    ASSERT_EQ(inserted.status, 0) << inserted.err;
    EXPECT_EQ(inserted.out, "disk 4 in BOX3/2\n");
    // Room at slot 2 is made by moving up what sits there and above: disk 2 goes from 2 to 3 and
    // disk 3 from 3 to 4, while disk 1 stays below. Disk 4 comes last in this list because the
    // list goes by disk, not by slot.
    EXPECT_EQ(places(), (std::vector<std::string>{"BOX3/1", "BOX3/3", "BOX3/4", "BOX3/2"}));
    // Two disks after the last, a disk moved within its box leaving its slot free.
    EXPECT_EQ(tagbox({"move", "1", "2", "BOX3"}).out, "disk 1 in BOX3/5\ndisk 2 in BOX3/6\n");
    // Disks 1 and 2 went to 5 and 6, which left 1 and 3 free, so disk 3 can take slot 1 without
    // --insert. The box now holds disk 3 at 1, disk 4 at 2, disk 1 at 5 and disk 2 at 6, the order
    // of the names below.
    EXPECT_EQ(tagbox({"move", "3", "BOX3/1"}).out, "disk 3 in BOX3/1\n");
    const auto listed = tagbox({"box", "BOX3"});
    std::vector<std::size_t> at;
    for (const char* name : {"DISK c", "DISK d", "DISK a", "DISK b"}) {
        at.push_back(listed.out.find(name));
    }
    // A name not found gives npos, the greatest value, which in a sorted list can only stand at
    // the end. Looking at the last position therefore proves that all four were found.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << listed.out;
    const auto shown = tagbox({"show", "2"});
    EXPECT_NE(shown.out.find("Place    BOX3/6\n"), std::string::npos) << shown.out;
    // A disk pushed up gets a change of its own, under the station that moved the other disk in.
    EXPECT_NE(shown.out.find("  desk-7  moved up from BOX3/2 to BOX3/3 to make room\n"), std::string::npos)
        << shown.out;
    // This move was run without --station, so the text looked for begins after the station.
    EXPECT_NE(shown.out.find("  moved to BOX3/6 from BOX3/3\n"), std::string::npos) << shown.out;
    // In 'A/1/3' the slot would be 3 and the box A/1, but a box's name may not itself end in
    // /NUMBER.
    for (const auto& [words, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"move", "4", "BOX3/0"}, "tagbox: 'BOX3/0' is no BOX or BOX/SLOT (a slot counts from 1)\n"},
             {{"move", "4", "/3"}, "tagbox: '/3' is no BOX or BOX/SLOT (a slot counts from 1)\n"},
             {{"move", "4", "A/1/3"}, "tagbox: 'A/1/3' is no BOX or BOX/SLOT (a slot counts from 1)\n"},
             {{"move", "4"}, "tagbox: move wants a DISK and a BOX[/SLOT]\n"},
         }) {
        const auto ran = tagbox(words);
        // Status 2 is for a line that cannot be understood; a move that is understood but refused,
        // as to the taken slot above, ends with 1.
        EXPECT_EQ(ran.status, 2) << words.back();
        EXPECT_EQ(ran.err, said);
    }
}

TEST_P(BoxPlaces, NotesAndTagsAreKeptShownFoundByTagAndExported)
{
    add(disk_of("a", "GAMES", {"DOOM.EXE"}));
    add(disk_of("b", "TOOLS", {"PKZIP.EXE"}));
    EXPECT_EQ(tagbox({"note", "GAMES", "needs a new sleeve", "--station", "desk-9"}).out, "disk 1: note kept\n");
    // Tags are kept in capitals, so +Dos becomes DOS, and later lines may write it in either case.
    EXPECT_EQ(tagbox({"tag", "1", "+games", "+Dos", "--station", "desk-9"}).out, "disk 1: tags +GAMES +DOS\n");
    ASSERT_EQ(tagbox({"tag", "2", "+GAMES", "+dos"}).status, 0);
    ASSERT_EQ(tagbox({"tag", "1", "-dos", "+GAMES"}).status, 0) << "a tag held already is kept once";
    const auto games = tagbox({"find", "--tag", "Games"});
    ASSERT_EQ(games.status, 0) << games.err;
    // GAMES and TOOLS are the names of the disks here, not their tags.
    EXPECT_NE(games.out.find("GAMES"), std::string::npos);
    EXPECT_NE(games.out.find("TOOLS"), std::string::npos);
    // One line for each disk and no heading, so two line ends mean exactly two disks.
    EXPECT_EQ(std::count(games.out.begin(), games.out.end(), '\n'), 2);
    const auto dos = tagbox({"find", "--tag", "DOS"});
    EXPECT_EQ(dos.status, 0);
    // This looks for the name of disk 1, which lost the tag DOS. It works because the lines of a
    // find leave out the tags: disk 2, which is found, still has the tag GAMES.
    EXPECT_EQ(dos.out.find("GAMES"), std::string::npos) << dos.out;
    const auto none = tagbox({"find", "--tag", "win"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "tagbox: no disk has the tag WIN\n");
    const auto shown = tagbox({"show", "1"});
    EXPECT_NE(shown.out.find("Note     needs a new sleeve\nTags     GAMES\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\nChanges\n"), std::string::npos);
    // The Z ends the time of the change, which is not known beforehand, so the text looked for
    // starts there and goes on with the station.
    EXPECT_NE(shown.out.find("Z  desk-9  note: needs a new sleeve\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Z  desk-9  tags +GAMES +DOS\n"), std::string::npos) << shown.out;
    // The command gave -dos before +GAMES, but the change lists what is put on before what is
    // taken off. It names +GAMES although the disk had that tag already.
    EXPECT_NE(shown.out.find("  tags +GAMES -DOS\n"), std::string::npos) << shown.out;
    const auto csv = tagbox({"export", "--format", "csv"});
    EXPECT_NE(csv.out.find(",box,slot,note,tags,printed_name,"), std::string::npos) << csv.out.substr(0, 400);
    // The commas stand for empty columns: box and slot before the note, printed_name after the
    // tags. Disk 2 below has no note either, hence one comma more, and its tags come out in
    // alphabetical order although +GAMES was given first.
    EXPECT_NE(csv.out.find(",,,needs a new sleeve,GAMES,,"), std::string::npos);
    EXPECT_NE(csv.out.find(",,,,DOS GAMES,,"), std::string::npos);
    const auto json = tagbox({"export", "--format", "json"});
    EXPECT_NE(json.out.find("\"note\": \"needs a new sleeve\", \"tags\": \"GAMES\""), std::string::npos);
    const auto html = tagbox({"export", "--format", "html"});
    EXPECT_NE(html.out.find("<p class=\"note\">needs a new sleeve</p>\n<p class=\"tags\">Tags: GAMES</p>"),
              std::string::npos);
    const auto noted = tagbox({"find", "--text", "SLEEVE"});
    ASSERT_EQ(noted.status, 0) << noted.err;
    EXPECT_NE(noted.out.find("note: needs a new sleeve\n"), std::string::npos) << noted.out;
    EXPECT_EQ(noted.out.find("TOOLS"), std::string::npos) << noted.out;
    // An empty text is how a note is taken off; it is not kept as an empty note.
    EXPECT_EQ(tagbox({"note", "1", ""}).out, "disk 1: note removed\n");
    EXPECT_EQ(tagbox({"show", "1"}).out.find("Note     "), std::string::npos);
    EXPECT_EQ(tagbox({"find", "--text", "sleeve"}).status, 1) << "a removed note is found no more";
    const auto bad = tagbox({"tag", "1", "games"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "tagbox: tag wants +TAG or -TAG (no blanks or commas), not 'games'\n");
}

TEST_P(BoxPlaces, RenameKeepsTheLabelAndReprintSaysTheNameItWasPrintedWith)
{
    const auto disk = disk_of("a", "GAMES", {"DOOM.EXE"});
    add(disk);
    EXPECT_EQ(tagbox({"rename", "GAMES", "GAMES 2"}).out, "disk 1: now called GAMES 2\n");
    // Two renames in a row, so that the name the label keeps can be told from the name before the
    // last: it must stay GAMES and not become GAMES 2.
    ASSERT_EQ(tagbox({"rename", "1", "GAMES 3"}).status, 0);
    const auto label = folder_ / "label.prn";
    const auto printed = tagbox({"reprint", "GAMES 3", "--printer", label.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // The difference is told on the error output while the reprint itself succeeds with status 0.
    EXPECT_EQ(printed.err, "tagbox: disk 1: the label shows the name it was printed with, GAMES, not GAMES 3\n");
    std::ifstream in(label, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reprint sends the label bytes kept with the disk, unchanged; it does not make a label
    // anew from the new name.
    EXPECT_EQ(bytes, std::string(disk.label_bytes.begin(), disk.label_bytes.end()));
    const auto shown = tagbox({"show", "1"});
    EXPECT_NE(shown.out.find("Disk 1: GAMES 3\n"), std::string::npos);
    EXPECT_NE(shown.out.find("Label    printed as GAMES\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("  renamed from GAMES 2 to GAMES 3\n"), std::string::npos) << shown.out;
    // A disk without a label has no printed name to keep.
    auto unlabelled = disk_of("b", "ADDED", {});
    unlabelled.label_bytes.clear();
    add(unlabelled);
    ASSERT_EQ(tagbox({"rename", "2", "FOUND"}).status, 0);
    // disks_called is given the number as text, as the command line gives it. The old name ADDED
    // was on no label, so printed_name stays empty.
    EXPECT_EQ(std::get<std::vector<box::StoredDisk>>(store_->disks_called("2"))[0].record.printed_name, "");
}

TEST_P(BoxPlaces, ANameOfSeveralDisksIsRefusedWithTheirNumbers)
{
    add(disk_of("a", "SAME", {}));
    add(disk_of("b", "OTHER", {}));
    add(disk_of("c", "same", {}));
    // Names are compared without regard to case, so SAME and same both mean disks 1 and 3. The
    // message repeats the name as it was typed.
    for (const auto& [words, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"note", "same", "x"}, "same"},
             {{"rename", "SAME", "NEW"}, "SAME"},
             {{"move", "SAME", "BOX1"}, "SAME"},
             {{"remove", "2", "same"}, "same"},
         }) {
        const auto ran = tagbox(words);
        EXPECT_EQ(ran.status, 1) << words.front();
        EXPECT_EQ(ran.err, "tagbox: 2 disks are called " + name + " (1, 3): give the number of one\n");
    }
    // In the last command the word 2 does name one disk, OTHER, yet it stays too: every word must
    // lead to one disk before the first is removed.
    EXPECT_EQ(every_disk().size(), 3u) << "remove took none";
    EXPECT_EQ(places(), (std::vector<std::string>{"", "", ""}));
}

TEST_P(BoxPlaces, RemoveTakesTheDiskWithAllItHoldsSoAFindFindsNothingOfIt)
{
    add(disk_of("a", "KEEP", {"KEEP.TXT"}));
    // This disk has something in each part that a find can search: entries, a tree with a folder,
    // members of an archive, a description, and then a tag, a note and a place.
    auto gone = disk_of("b", "GONE", {"DOOM.EXE", "README.TXT"});
    gone.tree_scope = box::TreeScope::whole;
    gone.tree = {
        {"DOOM.EXE", 1, 0, 0, 0x20, ""}, {"GAMES", 0, 0, 0, 0x10, ""}, {"GAMES\\QUAKE.EXE", 2, 0, 0, 0x20, ""}};
    gone.members = {{"DOOM.EXE", "HERETIC.WAD", 3, 0, 0, false, false}};
    gone.description = "Doom and Quake\n";
    add(gone);
    ASSERT_EQ(tagbox({"tag", "GONE", "+OLD"}).status, 0);
    ASSERT_EQ(tagbox({"note", "GONE", "to go"}).status, 0);
    ASSERT_EQ(tagbox({"move", "GONE", "BOX1"}).status, 0);
    const auto removed = tagbox({"remove", "GONE"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "removed disk 2 (GONE)\n");
    // The next disk may take the number the removed one had (a file's
    // numbers go on from the last kept): nothing of the old one may stay
    // to be found with it.
    auto next = disk_of("c", "NEW", {"NEW.TXT", "OTHER.TXT"});
    next.members = {{"NEW.TXT", "INSIDE.TXT", 4, 0, 0, false, false}};
    add(next);
    // The patterns reach different parts: README.TXT is an entry only, QUAKE.EXE stands only in
    // the tree below GAMES, and HERETIC.WAD only among the members of DOOM.EXE. No name on the new
    // disk matches any of them.
    for (const char* pattern : {"DOOM.EXE", "QUAKE.EXE", "README.TXT", "*.EXE", "HERETIC.WAD"}) {
        const auto found = tagbox({"find", pattern});
        EXPECT_EQ(found.out, "") << pattern;
    }
    EXPECT_EQ(tagbox({"find", "--text", "quake"}).status, 1);
    EXPECT_EQ(tagbox({"find", "--tag", "OLD"}).status, 1);
    EXPECT_EQ(tagbox({"box", "BOX1"}).status, 1);
    const auto disks = every_disk();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[1].record.disk_name, "NEW");
    EXPECT_TRUE(disks[1].record.tags.empty());
    // The changes must go with the disk as well, or a new disk that took its number would show the
    // tag, note and move of the old one.
    EXPECT_TRUE(std::get<std::vector<box::DiskChange>>(store_->changes(disks[1].number)).empty());
    EXPECT_EQ(tagbox({"remove", "GONE"}).status, 1);
}

// Stations recording into one box at once: each disk gets a slot of its
// own, and none is lost.
TEST_P(BoxPlaces, TwoConnectionsFillingOneBoxAtOnceNeverShareASlot)
{
    // Both counts are constexpr so that their product can go into the braces of std::size_t below
    // without being a narrowing conversion.
    constexpr int stations = 2;
    constexpr int per_station = 40;
    std::vector<pid_t> children;
    for (int station = 0; station < stations; ++station) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child opens a connection of its own, since one made before a fork must not be used
        // on both sides. It reports by its exit status, because a failed check in the child would
        // not reach the parent's test run, and it leaves by _exit so that neither the fixture nor
        // the test framework is wound up a second time.
        if (child == 0) {
            auto store = GetParam().open(place_);
            int kept = 0;
            for (int i = 0; store && i < per_station; ++i) {
                auto disk = disk_of("s" + std::to_string(station) + "-" + std::to_string(i), "D", {"A.COM"});
                disk.box = "BOX3";
                kept += std::holds_alternative<std::int64_t>(store->add(disk)) ? 1 : 0;
            }
            ::_exit(kept == per_station ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit status means something only for a child that ended by itself, so that is asked
        // first; a child ended by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<int> slots;
    for (const auto& disk : every_disk()) {
        EXPECT_EQ(disk.record.box, "BOX3");
        // A disk without a slot counts as 0, which then fails the check that the lowest slot is 1.
        slots.insert(disk.record.slot.value_or(0));
    }
    // The set drops duplicates, so a slot given twice makes it smaller than 80. With 80 different
    // slots, the lowest 1 and the highest 80, no slot between them was left out.
    ASSERT_EQ(slots.size(), std::size_t{stations * per_station});
    EXPECT_EQ(*slots.begin(), 1);
    EXPECT_EQ(*slots.rbegin(), stations * per_station);
}

// A record that waited at the station gets its slot from the catalogue when
// it is kept there, after the disks another station put in the box meanwhile.
TEST_P(BoxPlaces, ARecordThatWaitedGetsItsSlotWhenTheCatalogueKeepsIt)
{
    box::PendingRecords pending(box::linked_sqlite(), folder_ / box::pending_file_name);
    // Stands for a server that cannot be reached: each attempt to open it gives a fault and no
    // store.
    const box::ServerOpener away = []() -> std::variant<std::unique_ptr<box::BoxStore>, box::OpeningFault> {
        return box::OpeningFault{true, "server: connection refused"};
    };
    box::StationRecorder station(nullptr, away, pending, "desk-2", std::chrono::hours(1), "BOX3");
    // Keeping the record in the pending file counts as success, so nothing is reported. The record
    // itself names no box; BOX3 comes from the station's recorder.
    ASSERT_FALSE(station.record(disk_of("waited", "WAITED", {"A.COM"})));
    // Goes straight into the catalogue while the other record waits, and so takes slot 1.
    auto meanwhile = disk_of("meanwhile", "MEANWHILE", {"B.COM"});
    meanwhile.box = "BOX3";
    add(meanwhile);
    // The latest possible time as the limit, so that the sending is not cut short by the clock.
    const auto report = pending.send_to(*store_, std::chrono::steady_clock::time_point::max());
    ASSERT_FALSE(report.failure) << report.failure->message;
    EXPECT_EQ(report.sent, 1u);
    const auto disks = every_disk();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[1].record.disk_name, "WAITED");
    // Slot 2 although this record was made first: the slot is given on arrival in the catalogue,
    // not at the station.
    EXPECT_EQ(box::place_text(disks[1].record.box, disks[1].record.slot), "BOX3/2");
}

// A file as the catalogue of version 5 (the whole trees) wrote it gets
// places, notes and tags by the upgrade: its disk in no box, to be placed,
// tagged and noted, and a disk recorded into a box after it at slot 1.
TEST(PlacesUpgrade, AFileOfVersionFiveKeepsItsDisksInNoBoxAndTakesPlacesAfterTheUpgrade)
{
    test_kit::TempFolder folder;
    const auto path = (folder / "box.db").string();
    {
        // The block ends the life of this connection, so the file is closed before the store opens
        // it for the upgrade.
        auto opened =
            box::SqliteDatabase::open(box::linked_sqlite(), path, box::SqliteDatabase::Mode::read_write_create);
        auto& db = *std::get<std::unique_ptr<box::SqliteDatabase>>(opened);
        // Stops at version 5, whatever the current version is, so the test starts from an old file
        // even as later versions are added.
        ASSERT_FALSE(box::upgrade_to(db, 5));
        // The row is written as plain SQL, with only the columns named here. The label belongs to
        // disk 1, the number the first row of the new table gets, and gives the disk a printed
        // name to keep when it is renamed.
        ASSERT_TRUE(
            db.exec("INSERT INTO disks (record_key, program, recorded_at, disk_name, outcome, bytes_free, entry_count, "
                    "station) VALUES ('old', 'tagscr21', '2023-01-01T00:00:00Z', 'OLD DISK', 'labelled', 0, 0, 'desk');"
                    "INSERT INTO labels VALUES (1, 'epson', x'1b40');"));
    }
    auto store = box_fixtures::open_file_store(path);
    ASSERT_TRUE(store);
    // Opening the store has already brought the file to the current version; no separate step is
    // asked for.
    EXPECT_EQ(box::pragma_number(store->database(), "user_version"), box::current_schema_version());
    auto placed = disk_of("new", "NEW DISK", {});
    placed.box = "BOX1";
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(store->add(placed)));
    // Closes this connection before tagbox opens the same file.
    store.reset();
    const auto tagbox = [&](std::vector<std::string> words) {
        words.insert(words.begin(), path);
        return run_tagbox(words);
    };
    // Found at position 0, so disk 1 is the first line of the list, and the line ends right after
    // its outcome, where a place would follow.
    EXPECT_EQ(tagbox({"list"}).out.find(
                  "    1  2023-01-01 00:00  OLD DISK              - on desk  0 entries  0 bytes free  labelled\n"),
              0u)
        << "in no box";
    // The disk recorded after the upgrade holds BOX1/1, so the old one goes to slot 2.
    EXPECT_EQ(tagbox({"move", "OLD DISK", "BOX1"}).out, "disk 1 in BOX1/2\n");
    EXPECT_EQ(tagbox({"tag", "1", "+KEPT"}).status, 0);
    EXPECT_EQ(tagbox({"rename", "1", "OLDEST"}).status, 0);
    const auto shown = tagbox({"show", "1"});
    // The label row written under version 5 is what makes the rename keep OLD DISK as the printed
    // name.
    EXPECT_NE(shown.out.find("Place    BOX1/2\nLabel    printed as OLD DISK\nTags     KEPT\n"), std::string::npos)
        << shown.out;
}

// `tag DISK +TAG -TAG`: a -TAG is a word of the command wherever it
// stands after the DISK, the options among them read as options (and an
// option's value that begins with '-' as its value).
TEST(PlacesLines, ATagToTakeOffIsAWordOfTheCommandAndBoxAnOptionOfTheLabelPrograms)
{
    // What a line is parsed into: words are those after the command's name, and an empty station
    // means that none was given.
    struct Case {
        std::vector<std::string_view> args;
        std::vector<std::string> words;
        std::string station;
    };
    // Words that begin with '-' come after the others, each group in its own order: -B, +C, -D
    // gives +C, -B, -D. The -x after --station is its value and no tag. The first -- ends the
    // options and is dropped, so the second is a word like any other. An option may be shortened,
    // as --stat for --station.
    const std::vector<Case> cases{
        {{"box.db", "tag", "3", "+A", "-B"}, {"3", "+A", "-B"}, ""},
        {{"box.db", "tag", "3", "-B", "--station", "desk-2", "+C", "-D"}, {"3", "+C", "-B", "-D"}, "desk-2"},
        {{"--station", "-x", "box.db", "tag", "3", "-B"}, {"3", "-B"}, "-x"},
        {{"box.db", "tag", "3", "-B", "--", "-C", "--"}, {"3", "-B", "-C", "--"}, ""},
        {{"box.db", "--stat=desk-3", "tag", "3", "-B"}, {"3", "-B"}, "desk-3"},
    };
    for (const auto& c : cases) {
        const auto parsed = tagbox::parse_tagbox_line(c.args);
        const auto* line = std::get_if<tagbox::TagboxLine>(&parsed);
        ASSERT_TRUE(line != nullptr) << std::get<tagbox::TagboxLineError>(parsed).message;
        EXPECT_EQ(line->words, c.words);
        EXPECT_EQ(line->station.value_or(""), c.station);
    }
    const auto note = tagbox::parse_tagbox_line(std::vector<std::string_view>{"box.db", "note", "3", "-B"});
    EXPECT_EQ(std::get<tagbox::TagboxLineError>(note).message, "unknown option '-B' (try --help)")
        << "only tag takes words that begin with '-'";
    const auto label_line =
        programs::parse_command_line(std::vector<std::string_view>{"--catalog", "b.db", "--box", "BOX3"});
    EXPECT_EQ(std::get<programs::CommandLine>(label_line).options.box, "BOX3");
    // Both parsers must refuse these names in the same words. BOX/3 as the name of a box could not
    // be told from slot 3 of a box called BOX.
    for (const auto& [name, said] : std::vector<std::pair<std::string_view, std::string>>{
             {"", "--box: a box wants a name"},
             {"BOX/3", "--box: a box's name may not end in /NUMBER, which names a slot (BOX/SLOT)"},
         }) {
        EXPECT_EQ(std::get<programs::CommandLineError>(
                      programs::parse_command_line(std::vector<std::string_view>{"--box", name}))
                      .message,
                  said);
        EXPECT_EQ(std::get<tagbox::TagboxLineError>(
                      tagbox::parse_tagbox_line(std::vector<std::string_view>{"box.db", "add", "a.img", "--box", name}))
                      .message,
                  said);
    }
}

// The kind's name ends the name of each test, as in Both/BoxPlaces.(test)/sqlite, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Both, BoxPlaces, testing::ValuesIn(places_stores),
                         [](const testing::TestParamInfo<PlacesStore>& kind) { return std::string(kind.param.name); });

}  // namespace
