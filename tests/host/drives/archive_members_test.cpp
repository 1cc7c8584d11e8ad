// Archives written by the real archivers (zip, lha, arj, arc, tar, 7z, gcab) in a
// folder of the test's own, listed back and checked against what the tools
// were given; damaged copies of them listed as far as they can be. A case
// whose tool is missing is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/drives/archive_library.hpp"
#include "host/drives/archive_members.hpp"
#include "host/drives/dos_archive_headers.hpp"
#include "tests/kit/case_names.hpp"
#include "tests/kit/shell_quote.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Asks the shell's own `command -v`, which exits with 0 when it can resolve the name. The tests
// skip on false instead of failing, so a machine without an archiver still passes. The name goes
// into the command unquoted and must be a plain word, as the case tables give it.
bool installed(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// 1994-05-17 13:45:22 local time, as every file here is stamped, in DOS words.
constexpr std::uint16_t stamp_date = (14 << 9) | (5 << 5) | 17;
// DOS time keeps seconds in steps of two, so 22 seconds is stored as 11 and the whole word is
// 0x6DAB. The second has to be even: an odd one could not be compared exactly after the round
// trip. In the date word above, the year counts from 1980, which makes 1994 the 14.
constexpr std::uint16_t stamp_time = (13 << 11) | (45 << 5) | 11;

std::string repeated(const std::string& line, int times)
{
    std::string text;
    for (int n = 0; n < times; ++n) {
        text += line;
    }
    return text;
}

// Each line is 54 bytes with its CR and LF, so the text is 648 bytes. `diz` below repeats that sum
// by hand, and the reading cases compare with this very text; change them together.
const std::string description = repeated("STAR BLASTER 2.1 - shoot the stars, collect the gems\r\n", 12);
const std::string big_text = repeated("a line of a long and rather dull text file\n", 400);

// The files the archives are made of, in a folder of the test's own, all
// stamped with the one time.
class ArchiveFolder {
public:
    ArchiveFolder()
    {
        write("README.TXT", "hello world\n");
        write("FILE_ID.DIZ", description);
        write("BIG.TXT", big_text);
        // The folder has to be there before the manual is written, as an ofstream creates files
        // but not folders.
        std::filesystem::create_directory(folder_ / "DOCS");
        write("DOCS/MANUAL.DOC", "the manual");
        // Stamping comes last because writing the manual into DOCS sets the folder's own time
        // anew. DOCS is a member of some of the archives, and its stamp is checked like that of a
        // file.
        stamp("README.TXT FILE_ID.DIZ BIG.TXT DOCS/MANUAL.DOC DOCS");
    }

    void write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a shell command can read it. Binary mode keeps the CR LF pairs and the
        // sizes as given.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // `names` is a list parted by spaces, left unquoted so that the shell splits it into several
    // arguments. A failing touch is recorded as a test failure, but the constructor carries on.
    void stamp(const std::string& names) const { EXPECT_TRUE(run("touch -d '1994-05-17 13:45:22' " + names)); }

    // Runs a shell command in the folder; true when it exits with 0.
    [[nodiscard]] bool run(const std::string& command) const
    {
        // The parentheses put the whole command in a subshell, so the redirection silences each
        // step of an `a && b && c` chain and not just the last. The commands can then use bare
        // file names, as the working folder is set first.
        const std::string line =
            "cd " + test_kit::shell_quoted(folder_.path()) + " && (" + command + ") >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

    // Reads the file whole. A file that cannot be opened gives an empty vector, not an error, so a
    // case whose command left no archive shows up in the checks on the listing.
    [[nodiscard]] Bytes bytes(const std::string& name) const
    {
        std::ifstream in(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    test_kit::TempFolder folder_;
};

// The size of the file of that name in the folder.
constexpr std::uint64_t on_disk = ~std::uint64_t{0};
// These four sizes are worked out by hand from the texts the ArchiveFolder constructor writes:
// "hello world" and its LF are 12 bytes, the description 12 lines of 54 (648), the big text 400
// lines of 43 (17200), the manual 10. A changed text needs its size changed here.
const std::uint64_t readme = 12;
const std::uint64_t diz = std::uint64_t{54} * 12;
const std::uint64_t big = std::uint64_t{43} * 400;
const std::uint64_t manual = 10;

// A member as a case expects it: the stamp is that of the files unless
// `stamped` is false (a folder the tool stamps itself).
struct Expected {
    // The cases fill these fields by position, as in {"BIG.TXT", big, false, "IN.ZIP"}, so their
    // order matters and a new one belongs at the end with a default.
    const char* path;
    std::uint64_t size;
    bool folder = false;
    // The path of the member that is itself an archive and holds this one; left empty for a member
    // of the outer archive.
    const char* inner_archive = "";
    bool stamped = true;
};

struct KindCase {
    const char* what;
    // The program looked up before the case runs; if it is not found, the case is skipped and its
    // commands are not tried.
    const char* tool;
    const char* commands;  // run in the folder, they leave the archive in `archive`
    const char* archive;
    const char* kind;
    // In the order the listing must have them, which is the archive's order and not always that of
    // the command line.
    std::vector<Expected> members;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it a failing case would be shown as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out)
{
    *out << c.what;
}

class ArchiveKinds : public testing::TestWithParam<KindCase> {};

// Builds the archive with the real tool in a fresh folder, reads it into memory and lists it from
// those bytes alone. The expected members are then compared one by one, in order, so a member
// listed twice, left out or moved fails the case.
TEST_P(ArchiveKinds, ListTheMembersAsTheToolWroteThem)
{
    const KindCase& c = GetParam();
    if (!installed(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    const ArchiveFolder folder;
    // An assertion that ends the case: with no archive made, the checks below would only report
    // follow-on failures.
    ASSERT_TRUE(folder.run(c.commands)) << c.commands;
    const Bytes bytes = folder.bytes(c.archive);
    const host::ArchiveListing listing = host::list_archive(bytes);
    EXPECT_EQ(listing.kind, c.kind);
    EXPECT_EQ(listing.problem, "");
    EXPECT_FALSE(listing.truncated);
    // Has to stop the test when the counts differ, because the loop below indexes both lists with
    // the same n.
    ASSERT_EQ(listing.members.size(), c.members.size());
    for (std::size_t n = 0; n < c.members.size(); ++n) {
        const host::ArchiveMember& member = listing.members[n];
        const Expected& expected = c.members[n];
        SCOPED_TRACE(expected.path);
        EXPECT_EQ(member.path, expected.path);
        // The size of an inner archive depends on the tool that packed it, so it cannot be a
        // constant. For `on_disk` it is taken from the file still lying in the folder under the
        // member's path.
        EXPECT_EQ(member.size, expected.size == on_disk ? folder.bytes(expected.path).size() : expected.size);
        EXPECT_EQ(member.folder, expected.folder);
        EXPECT_EQ(member.inner_archive, expected.inner_archive);
        EXPECT_FALSE(member.unsafe_path);
        if (expected.stamped) {
            EXPECT_EQ(member.dos_date, stamp_date);
            EXPECT_EQ(member.dos_time, stamp_time);
        }
    }
}

// Members of an inner archive follow straight after the one that holds it. A zip or arc that was
// stored is looked into; the deflated tar is listed as a plain member. Inner archives are touched
// again after they are made, as their stamp would otherwise be the time of the run. The
// self-extracting cases put an MZ stub in front, so the archive does not begin at byte 0; `zip -A`
// then adjusts the zip's offsets for the stub. The arc and 7-zip cases expect another order than
// their command lines give.
INSTANTIATE_TEST_SUITE_P(
    Tools, ArchiveKinds,
    testing::Values(
        KindCase{"zip",
                 "zip",
                 "zip -X -r T.ZIP README.TXT BIG.TXT DOCS",
                 "T.ZIP",
                 "zip",
                 {{"README.TXT", readme}, {"BIG.TXT", big}, {"DOCS", 0, true}, {"DOCS/MANUAL.DOC", manual}}},
        KindCase{"self-extracting zip",
                 "zip",
                 "printf 'MZ\\220\\000\\003' > T.EXE && head -c 1000 /dev/zero >> T.EXE && "
                 "zip -X T.ZIP README.TXT BIG.TXT && cat T.ZIP >> T.EXE && zip -A T.EXE",
                 "T.EXE",
                 "zip",
                 {{"README.TXT", readme}, {"BIG.TXT", big}}},
        KindCase{"zip holding a stored zip",
                 "zip",
                 "zip -X IN.ZIP BIG.TXT FILE_ID.DIZ && touch -d '1994-05-17 13:45:22' IN.ZIP && "
                 "zip -X -0 T.ZIP README.TXT IN.ZIP",
                 "T.ZIP",
                 "zip",
                 {{"README.TXT", readme},
                  {"IN.ZIP", on_disk},
                  {"BIG.TXT", big, false, "IN.ZIP"},
                  {"FILE_ID.DIZ", diz, false, "IN.ZIP"}}},
        KindCase{"zip holding a deflated tar",
                 "zip",
                 "tar -cf IN.TAR README.TXT BIG.TXT && touch -d '1994-05-17 13:45:22' IN.TAR && "
                 "zip -X -9 T.ZIP IN.TAR",
                 "T.ZIP",
                 "zip",
                 {{"IN.TAR", on_disk}}},
        KindCase{"lha",
                 "lha",
                 "lha a T.LZH README.TXT BIG.TXT DOCS/MANUAL.DOC",
                 "T.LZH",
                 "lha",
                 {{"README.TXT", readme}, {"BIG.TXT", big}, {"DOCS/MANUAL.DOC", manual}}},
        KindCase{
            "arj", "arj", "arj a T.ARJ README.TXT BIG.TXT", "T.ARJ", "arj", {{"README.TXT", readme}, {"BIG.TXT", big}}},
        KindCase{"self-extracting arj",
                 "arj",
                 "printf 'MZ\\220\\000\\003' > T.EXE && seq 1 800 >> T.EXE && "
                 "arj a T.ARJ README.TXT BIG.TXT && cat T.ARJ >> T.EXE",
                 "T.EXE",
                 "arj",
                 {{"README.TXT", readme}, {"BIG.TXT", big}}},
        KindCase{"arj with folders", "arj", "arj a -r T.ARJ DOCS", "T.ARJ", "arj", {{"DOCS/MANUAL.DOC", manual}}},
        KindCase{"arj holding a stored arc",
                 "arc",
                 "arc a IN.ARC README.TXT BIG.TXT && touch -d '1994-05-17 13:45:22' IN.ARC && "
                 "arj a -m0 T.ARJ IN.ARC FILE_ID.DIZ",
                 "T.ARJ",
                 "arj",
                 {{"IN.ARC", on_disk},
                  {"BIG.TXT", big, false, "IN.ARC"},
                  {"README.TXT", readme, false, "IN.ARC"},
                  {"FILE_ID.DIZ", diz}}},
        KindCase{"arc",
                 "arc",
                 "arc a T.ARC README.TXT BIG.TXT FILE_ID.DIZ",
                 "T.ARC",
                 "arc",
                 {{"BIG.TXT", big}, {"FILE_ID.DIZ", diz}, {"README.TXT", readme}}},
        KindCase{"7-zip, solid",
                 "7z",
                 "7z a -bd T.7Z README.TXT BIG.TXT DOCS",
                 "T.7Z",
                 "7z",
                 {{"DOCS", 0, true}, {"BIG.TXT", big}, {"DOCS/MANUAL.DOC", manual}, {"README.TXT", readme}}},
        KindCase{"cab",
                 "gcab",
                 "gcab -c -z T.CAB README.TXT BIG.TXT",
                 "T.CAB",
                 "cab",
                 {{"README.TXT", readme}, {"BIG.TXT", big}}},
        KindCase{"tar",
                 "tar",
                 "tar -cf T.TAR README.TXT DOCS",
                 "T.TAR",
                 "tar",
                 {{"README.TXT", readme}, {"DOCS", 0, true}, {"DOCS/MANUAL.DOC", manual}}}),
    test_kit::CaseName());

// Where the zip's end of central directory record begins.
std::size_t end_record(const Bytes& bytes)
{
    // The record's fixed part is 22 bytes, so the last place it can begin is the size less 22, and
    // searching backwards finds the last signature first. The bytes must number at least 22, or
    // the unsigned subtraction wraps.
    for (std::size_t at = bytes.size() - 22;; --at) {
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 5 && bytes[at + 3] == 6) {
            return at;
        }
        // Tested after the comparison, so offset 0 is looked at too, and before the loop's
        // decrement, which would wrap an unsigned 0 round to a huge index.
        if (at == 0) {
            ADD_FAILURE() << "no end record";
            return 0;
        }
    }
}

// Writes the value low byte first whatever the host's byte order, as zip and 7-Zip store their
// numbers: 0x7FFFFF00 becomes 00 FF FF 7F. It overwrites in place and does not grow the vector, so
// the four bytes from `at` must exist.
void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t n = 0; n < 4; ++n) {
        bytes[at + n] = static_cast<std::uint8_t>(value >> (8 * n));
    }
}

// Every copy of `from` in the bytes replaced by `to`, of the same length.
void replace_all(Bytes& bytes, const std::string& from, const std::string& to)
{
    // Equal lengths keep all offsets and stored sizes in the archive true, so the name is the only
    // thing that changes. A failed ASSERT leaves just this helper; the calling test runs on.
    ASSERT_EQ(from.size(), to.size());
    auto at = bytes.begin();
    int replaced = 0;
    // After a copy the search starts again at the same place, so `to` must differ from `from`;
    // with equal strings the loop would not end.
    while ((at = std::search(at, bytes.end(), from.begin(), from.end())) != bytes.end()) {
        std::copy(to.begin(), to.end(), at);
        ++replaced;
    }
    // Guards against a case that damages nothing, for instance because the tool wrote the name in
    // another form.
    ASSERT_GT(replaced, 0) << from;
}

// A 7-Zip archive with an uncompressed header whose count of files is
// made a million, its sizes and CRC-32s made to fit.
Bytes claim_a_million_files(Bytes bytes)
{
    // The 7-Zip start header is 32 bytes: a CRC-32 at 8 over the 20 bytes from 12, then the main
    // header's offset at 12, its size at 20 and its CRC-32 at 28. The offset counts from the end
    // of these 32 bytes.
    constexpr std::size_t start_header = 32;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    // Runs n from 7 down to 0, so the most significant byte of each little-endian number is
    // shifted in first. `at` throws on a file too short to hold the fields, where plain indexing
    // would read past the end.
    for (std::size_t n = 8; n-- > 0;) {
        offset = (offset << 8) | bytes.at(12 + n);
        size = (size << 8) | bytes.at(20 + n);
    }
    const auto header_begin = bytes.begin() + static_cast<std::ptrdiff_t>(start_header + offset);
    Bytes header(header_begin, header_begin + static_cast<std::ptrdiff_t>(size));
    const std::array<std::uint8_t, 2> files_of_three{0x05, 0x03};  // the files' record, and 3 of them
    const auto files = std::search(header.begin(), header.end(), files_of_three.begin(), files_of_three.end());
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the bytes go back unchanged.
    EXPECT_NE(files, header.end());
    if (files == header.end()) {
        return bytes;
    }
    const std::uint32_t million = 1000000;
    // 7-Zip numbers have a variable length: two leading one bits in the first byte announce two
    // more bytes, its low bits are the top of the value, and the rest follows low byte first. A
    // million is 0xF4240, so the three bytes are CF 40 42.
    const std::array<std::uint8_t, 3> count{static_cast<std::uint8_t>(0xC0 | (million >> 16)),
                                            static_cast<std::uint8_t>(million & 0xFF),
                                            static_cast<std::uint8_t>((million >> 8) & 0xFF)};
    // Takes out the one-byte count of 3 behind the record's id. `files` points before the erased
    // byte and so stays valid for the insertion, which puts three bytes in its place and makes the
    // header two bytes longer.
    header.erase(files + 1);
    header.insert(header.begin() + (files - header.begin()) + 1, count.begin(), count.end());
    // Everything before the main header is kept as it was, so the offset in the start header still
    // holds and only the size and the two CRC-32s need rewriting.
    Bytes claimed(bytes.begin(), header_begin);
    claimed.insert(claimed.end(), header.begin(), header.end());
    for (std::size_t n = 0; n < 8; ++n) {
        claimed[20 + n] = static_cast<std::uint8_t>(header.size() >> (8 * n));
    }
    put32(claimed, 28, host::crc32(header));
    // Must come last: the 20 bytes it covers include the size and the header's CRC-32 written just
    // above. With both sums right, a reader cannot turn the file down for its checksums and gets
    // as far as the false count.
    put32(claimed, 8, host::crc32(std::span(claimed).subspan(12, 20)));
    return claimed;
}

Bytes cut_to(Bytes bytes, double part)
{
    // `part` is a fraction from 0 to 1, and the result is rounded down: 0.5 of 1001 bytes leaves
    // 500. A part above 1 would lengthen the bytes with zeros instead.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * part));
    return bytes;
}

struct DamageCase {
    const char* what;
    const char* tool;
    const char* commands;
    const char* archive;
    // A plain function pointer, so a lambda in the table may not capture anything. It gets its own
    // copy of the bytes and returns the damaged ones.
    Bytes (*damage)(Bytes);
    const char* kind;
    // The complete list in order; a name too many fails the case as much as one missing.
    std::vector<std::string> paths;  // what is still listed
    const char* problem;             // a part of the problem's text
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.what;
}

class DamagedArchives : public testing::TestWithParam<DamageCase> {};

// Same course as the test of whole archives, with the damage done in memory between reading and
// listing. The kind must still be recognised, the members that can be read must be there, and the
// problem must say something about the rest.
TEST_P(DamagedArchives, ListWhatCanBeReadAndSayWhyNotTheRest)
{
    const DamageCase& c = GetParam();
    if (!installed(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    const ArchiveFolder folder;
    ASSERT_TRUE(folder.run(c.commands)) << c.commands;
    const Bytes bytes = c.damage(folder.bytes(c.archive));
    const host::ArchiveListing listing = host::list_archive(bytes);
    EXPECT_EQ(listing.kind, c.kind);
    std::vector<std::string> paths;
    for (const host::ArchiveMember& member : listing.members) {
        paths.push_back(member.path);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_NE(listing.problem.find(c.problem), std::string::npos) << listing.problem;
    // Searching for an empty part succeeds in any text, so a case that names no wording relies on
    // this line to demand that a problem is reported at all.
    EXPECT_FALSE(listing.problem.empty());
}

// Shared by the zip cases, so that they differ only in the damage done to the same three members.
const char* const zip_three = "zip -X T.ZIP README.TXT BIG.TXT FILE_ID.DIZ";

// A member counts as listed once its header can be read, even if its data is cut. In the tar,
// README.TXT takes the first 1024 bytes and BIG.TXT's header the next 512; three tenths of the
// file end within BIG.TXT's data, so both names are expected. The zip cut to 0.6 has lost the end
// record and still has to give its three names, which the local headers in front of the data also
// carry.
INSTANTIATE_TEST_SUITE_P(Tools, DamagedArchives,
                         testing::Values(DamageCase{"zip cut short",
                                                    "zip",
                                                    zip_three,
                                                    "T.ZIP",
                                                    [](Bytes b) { return cut_to(std::move(b), 0.6); },
                                                    "zip",
                                                    {"README.TXT", "BIG.TXT", "FILE_ID.DIZ"},
                                                    ""},
                                         DamageCase{"zip central directory past the file",
                                                    "zip",
                                                    zip_three,
                                                    "T.ZIP",
                                                    [](Bytes b) {
                                                        // Bytes 16 to 19 of the end record hold the offset
                                                        // of the central directory. The new value is about
                                                        // two gigabytes, far beyond this small file, yet the
                                                        // three members are still expected.
                                                        put32(b, end_record(b) + 16, 0x7FFFFF00);
                                                        return b;
                                                    },
                                                    "zip",
                                                    {"README.TXT", "BIG.TXT", "FILE_ID.DIZ"},
                                                    "past the end"},
                                         DamageCase{"zip claiming 60000 members",
                                                    "zip",
                                                    zip_three,
                                                    "T.ZIP",
                                                    [](Bytes b) {
                                                        const std::size_t end = end_record(b);
                                                        // The end record has two 16-bit counts side by side
                                                        // at 8 and 10, the entries on this disk and the
                                                        // entries in all. Multiplying by 0x10001 puts 60000
                                                        // (0xEA60) into both with one write, giving
                                                        // 0xEA60EA60, which fits 32 unsigned bits.
                                                        put32(b, end + 8, 60000U * 0x10001U);
                                                        return b;
                                                    },
                                                    "zip",
                                                    {"README.TXT", "BIG.TXT", "FILE_ID.DIZ"},
                                                    "claims 60000 members"},
                                         DamageCase{"7-zip claiming a million files",
                                                    "7z",
                                                    "7z a -bd -mhc=off -mx=0 T.7Z README.TXT BIG.TXT FILE_ID.DIZ",
                                                    "T.7Z",
                                                    claim_a_million_files,
                                                    "7z",
                                                    {},
                                                    "Damaged"},
                                         DamageCase{"lha cut short",
                                                    "lha",
                                                    "lha a T.LZH README.TXT BIG.TXT FILE_ID.DIZ",
                                                    "T.LZH",
                                                    [](Bytes b) { return cut_to(std::move(b), 0.5); },
                                                    "lha",
                                                    {"README.TXT", "BIG.TXT"},
                                                    ""},
                                         DamageCase{"arj header CRC wrong",
                                                    "arj",
                                                    "arj a T.ARJ README.TXT BIG.TXT FILE_ID.DIZ",
                                                    "T.ARJ",
                                                    [](Bytes b) {
                                                        // Changes the name inside the member's header but
                                                        // not the CRC-32 kept for that header. README.TXT
                                                        // comes before it and stays listed; FILE_ID.DIZ
                                                        // behind it is intact but is not expected, as the
                                                        // listing stops at the bad header.
                                                        replace_all(b, "BIG.TXT", "BIG.TXX");
                                                        return b;
                                                    },
                                                    "arj",
                                                    {"README.TXT"},
                                                    "CRC-32"},
                                         DamageCase{"arj cut short",
                                                    "arj",
                                                    "arj a T.ARJ README.TXT BIG.TXT FILE_ID.DIZ",
                                                    "T.ARJ",
                                                    [](Bytes b) { return cut_to(std::move(b), 0.5); },
                                                    "arj",
                                                    {"README.TXT", "BIG.TXT"},
                                                    "cut short"},
                                         DamageCase{"arc cut short",
                                                    "arc",
                                                    "arc a T.ARC README.TXT BIG.TXT FILE_ID.DIZ",
                                                    "T.ARC",
                                                    [](Bytes b) { return cut_to(std::move(b), 0.5); },
                                                    "arc",
                                                    {"BIG.TXT"},
                                                    "cut short"},
                                         DamageCase{"arc without its end mark",
                                                    "arc",
                                                    "arc a T.ARC README.TXT",
                                                    "T.ARC",
                                                    [](Bytes b) {
                                                        // The end mark of an arc file is two bytes long, so
                                                        // this removes it and leaves README.TXT whole. The
                                                        // member is listed, and the missing mark is still
                                                        // reported.
                                                        b.resize(b.size() - 2);
                                                        return b;
                                                    },
                                                    "arc",
                                                    {"README.TXT"},
                                                    "end mark"},
                                         DamageCase{"tar cut short",
                                                    "tar",
                                                    "tar -cf T.TAR README.TXT BIG.TXT",
                                                    "T.TAR",
                                                    [](Bytes b) { return cut_to(std::move(b), 0.3); },
                                                    "tar",
                                                    {"README.TXT", "BIG.TXT"},
                                                    ""}),
                         test_kit::CaseName());

TEST(ArchiveMembers, BytesOfNoArchiveAreNoArchive)
{
    Bytes garbage(5000);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : garbage) {
        // A linear congruential generator with a fixed seed, so the same 5000 bytes come up on
        // each run and a failure can be repeated. The arithmetic wraps at 32 bits by design, and
        // the top byte is taken because the low bits of such a generator repeat soon.
        state = state * 1103515245U + 12345U;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Besides the noise: nothing at all, a run of zeros, and the opening bytes of an arc and of an
    // arj header with no member behind them. Bytes that are no archive are not an error, so the
    // problem must stay empty too.
    for (const Bytes& bytes : {garbage, Bytes{}, Bytes(2048, 0), Bytes{0x1A}, Bytes{0x60, 0xEA, 0, 0}}) {
        const host::ArchiveListing listing = host::list_archive(bytes);
        EXPECT_EQ(listing.kind, "");
        EXPECT_TRUE(listing.members.empty());
        EXPECT_EQ(listing.problem, "");
    }
}

TEST(ArchiveMembers, NamesAreKeptAsTheArchiveHasThemAndUnsafeOnesFlagged)
{
    if (!installed("zip")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const ArchiveFolder folder;
    // The folders have two-letter names so that each path is exactly eight characters, the length
    // of the names written over them below.
    ASSERT_TRUE(
        folder.run("mkdir -p ab cd ef && echo x > ab/C.TXT && echo y > cd/D.TXT && echo z > ef/E.TXT && "
                   "zip -X T.ZIP ab/C.TXT cd/D.TXT ef/E.TXT"));
    Bytes bytes = folder.bytes("T.ZIP");
    // A zip has the name in the member's local header and again in the central directory;
    // `replace_all` changes both, so the two still agree.
    replace_all(bytes, "ab/C.TXT", "../C\aTXT");
    replace_all(bytes, "cd/D.TXT", "/d/D\x01TXT");
    // Here the two dots are only the start of a longer folder name, not a step up, so this path
    // must not be flagged. A check that merely looked for ".." in the text would fail on it.
    replace_all(bytes, "ef/E.TXT", "e/..x/ET");
    const host::ArchiveListing listing = host::list_archive(bytes);
    ASSERT_EQ(listing.members.size(), 3u) << listing.problem;
    // The control characters in the first two names must come back as they are: the listing flags
    // a path but does not rewrite it.
    EXPECT_EQ(listing.members[0].path, "../C\aTXT");
    EXPECT_TRUE(listing.members[0].unsafe_path);
    EXPECT_EQ(listing.members[1].path, "/d/D\x01TXT");
    EXPECT_TRUE(listing.members[1].unsafe_path);
    EXPECT_EQ(listing.members[2].path, "e/..x/ET");
    EXPECT_FALSE(listing.members[2].unsafe_path);
}

TEST(ArchiveMembers, BoundsKeepWhatWasReadAndSayTruncated)
{
    if (!installed("zip")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const ArchiveFolder folder;
    // IN.ZIP is stored with -0, so its two members are listed as well and the bounds below apply
    // across both levels.
    ASSERT_TRUE(folder.run("zip -X IN.ZIP BIG.TXT FILE_ID.DIZ && zip -X -0 T.ZIP README.TXT IN.ZIP DOCS/MANUAL.DOC"));
    const Bytes bytes = folder.bytes("T.ZIP");
    const auto paths = [](const host::ArchiveListing& listing) {
        std::vector<std::string> seen;
        for (const host::ArchiveMember& member : listing.members) {
            seen.push_back(member.path);
        }
        return seen;
    };
    const host::ArchiveListing whole = host::list_archive(bytes);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(paths(whole),
              (std::vector<std::string>{"README.TXT", "IN.ZIP", "BIG.TXT", "FILE_ID.DIZ", "DOCS/MANUAL.DOC"}));

    // Only the named bound is set; the others keep their defaults. Members of the inner zip count
    // towards the three: README.TXT, IN.ZIP and the first one inside it.
    const host::ArchiveListing three = host::list_archive(bytes, {.members = 3});
    EXPECT_TRUE(three.truncated);
    EXPECT_EQ(paths(three), (std::vector<std::string>{"README.TXT", "IN.ZIP", "BIG.TXT"}));

    // Each path is cut to its first four bytes and no member is dropped. The name of the inner
    // archive is cut in the same way, so "IN.Z" still matches the path of the member that holds
    // it.
    const host::ArchiveListing short_paths = host::list_archive(bytes, {.path_bytes = 4});
    EXPECT_TRUE(short_paths.truncated);
    EXPECT_EQ(paths(short_paths), (std::vector<std::string>{"READ", "IN.Z", "BIG.", "FILE", "DOCS"}));
    EXPECT_EQ(short_paths.members[2].inner_archive, "IN.Z");

    const host::ArchiveListing first_bytes = host::list_archive(bytes, {.archive_bytes = bytes.size() / 2});
    EXPECT_TRUE(first_bytes.truncated);
    EXPECT_EQ(first_bytes.kind, "zip");
    // How many members fit into half the bytes depends on how well the tool packed them, so the
    // test asks only for fewer than the whole listing has.
    EXPECT_LT(first_bytes.members.size(), whole.members.size());
}

TEST(ArchiveMembers, ArcAndArjAreListedWithoutLibarchive)
{
    if (!installed("arj") || !installed("zip")) {
        GTEST_SKIP() << "arj or zip is not installed";
    }
    const ArchiveFolder folder;
    ASSERT_TRUE(folder.run("arj a T.ARJ README.TXT BIG.TXT && zip -X T.ZIP README.TXT"));
    // A library name that should not exist on the machine, so loading fails and `get()` gives
    // null. The check after it keeps the test from passing by way of a real library.
    const host::LoadedLibArchive missing("libarchive-absent.so.13", host::libarchive_package);
    ASSERT_EQ(missing.get(), nullptr);

    // Without the library the zip is not even given a kind, and the problem has to name both the
    // file that was looked for and the package that supplies it.
    const host::ArchiveListing zip = host::list_archive_with(missing, folder.bytes("T.ZIP"), {});
    EXPECT_EQ(zip.kind, "");
    EXPECT_TRUE(zip.members.empty());
    EXPECT_NE(zip.problem.find("libarchive-absent.so.13"), std::string::npos) << zip.problem;
    EXPECT_NE(zip.problem.find("libarchive13"), std::string::npos) << zip.problem;

    // The arj must come out complete and with no problem text, so the missing library may not be
    // mentioned where it was not needed.
    const host::ArchiveListing arj = host::list_archive_with(missing, folder.bytes("T.ARJ"), {});
    EXPECT_EQ(arj.kind, "arj");
    EXPECT_EQ(arj.members.size(), 2u);
    EXPECT_EQ(arj.problem, "");
}

struct ReadCase {
    const char* what;
    const char* tool;
    const char* commands;
    const char* archive;
    const char* path;
    // The most bytes to hand back. 4096 is more than the longest member read here (648 bytes), so
    // those cases get the whole text.
    std::size_t most;
    // No value means that the member's bytes cannot be had, which is different from a member that
    // is empty.
    std::optional<std::string> expected;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.what;
}

class MemberReading : public testing::TestWithParam<ReadCase> {};

TEST_P(MemberReading, GivesTheMembersBytesWhereTheyCanBeHad)
{
    const ReadCase& c = GetParam();
    if (!installed(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    const ArchiveFolder folder;
    ASSERT_TRUE(folder.run(c.commands)) << c.commands;
    // Comparing the optionals checks both at once: whether there is a result, and its exact bytes.
    EXPECT_EQ(host::read_member(folder.bytes(c.archive), c.path, c.most), c.expected);
}

// With a limit of 10 the description comes back as "STAR BLAST", cut without an error. There is no
// value both for a name the archive lacks and for a compressed arj member, while the stored arj
// and arc members are read in full. In the solid 7-zip the files share one packed stream, so the
// description has to be picked out from among its neighbours.
INSTANTIATE_TEST_SUITE_P(Tools, MemberReading,
                         testing::Values(ReadCase{"deflated zip", "zip", "zip -X -9 T.ZIP README.TXT FILE_ID.DIZ",
                                                  "T.ZIP", "FILE_ID.DIZ", 4096, description},
                                         ReadCase{"deflated zip, first bytes", "zip", "zip -X -9 T.ZIP FILE_ID.DIZ",
                                                  "T.ZIP", "FILE_ID.DIZ", 10, description.substr(0, 10)},
                                         ReadCase{"zip without the member", "zip", "zip -X T.ZIP README.TXT", "T.ZIP",
                                                  "FILE_ID.DIZ", 4096, std::nullopt},
                                         ReadCase{"lha", "lha", "lha a T.LZH README.TXT FILE_ID.DIZ", "T.LZH",
                                                  "FILE_ID.DIZ", 4096, description},
                                         ReadCase{"solid 7-zip", "7z", "7z a -bd T.7Z BIG.TXT FILE_ID.DIZ README.TXT",
                                                  "T.7Z", "FILE_ID.DIZ", 4096, description},
                                         ReadCase{"stored arj", "arj", "arj a -m0 T.ARJ README.TXT FILE_ID.DIZ",
                                                  "T.ARJ", "FILE_ID.DIZ", 4096, description},
                                         ReadCase{"compressed arj", "arj", "arj a T.ARJ FILE_ID.DIZ", "T.ARJ",
                                                  "FILE_ID.DIZ", 4096, std::nullopt},
                                         ReadCase{"stored arc", "arc", "arc a T.ARC README.TXT", "T.ARC", "README.TXT",
                                                  4096, "hello world\n"}),
                         test_kit::CaseName());

}  // namespace
