// The files of the start folder on the host, in scratch folders: a written
// file behaves like the one it replaces (links written through, read-only
// files left alone, modes and owners kept, a folder where nothing new can be
// made), no open waits on a FIFO or takes a device, and nothing that lies
// at a temporary's name is ever opened.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/system/host_file_store.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_kit::file_bytes;
using test_kit::write_bytes;

// Drives HostFileStore on real files in a scratch folder made for each test, then checks the
// outcome with direct file system calls. HostFiles::write goes the store's whole way, from
// open_output through write to commit, and gives back the first error, so a test compares one
// number and then looks at the bytes, modes and hidden entries left. ClosedFolder and
// FileSizeLimit change the surroundings for as long as they live and put them back in their
// destructors, so their scope matters. Some checks run only as root, and the closed-folder tests
// skip where the folder cannot be closed.
constexpr std::string_view old_settings = "\"J SMITH\",\"a\",\"E\"\r\n";
// This text has 21 bytes and the old one 19, and they differ in each field, so a mix of the two
// cannot pass for either.
constexpr std::string_view new_settings = "\"NEW OWNER\",\"b\",\"I\"\r\n";
// Someone else's, for the cases that hand a file to another user (as root).
constexpr uid_t other_user = 65534;
constexpr gid_t other_group = 65534;

// The span only looks at the text, which has to outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

mode_t mode_of(const fs::path& path)
{
    // lstat describes a link itself, not its target. The mask drops the file type and keeps the
    // permission, set-id and sticky bits.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The hidden entries of a folder: temporaries and whatever was planted.
std::vector<std::string> hidden_entries(const fs::path& folder)
{
    // The iterator leaves out "." and "..", so an empty result means that nothing hidden is there.
    // The order is unspecified; a caller that compares whole lists sorts them first.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (const auto name = entry.path().filename().string(); name.starts_with(".")) {
            names.push_back(name);
        }
    }
    return names;
}

// Runs `step` in a child process and gives its result, or nothing when it
// has not finished within two seconds (the child is then killed), so that a
// step that would wait for ever fails the test instead of hanging it.
std::optional<int> within_two_seconds(const std::function<int()>& step)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return std::nullopt;
    }
    // The step works on a copy of the test's memory: what it does to files stays, but what it
    // changes in objects is lost to the parent. Only the int comes back, through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        const int result = step();
        // The child leaves by _exit, which runs no destructors or exit handlers, so its copy of
        // the fixture does not remove the folder that the parent still uses.
        const bool told = ::write(ends[1], &result, sizeof result) == sizeof result;
        ::_exit(told ? 0 : 1);
    }
    ::close(ends[1]);
    // With the parent's write end closed, a child that dies without an answer ends the poll at
    // once; the read then gets no bytes and the result stays empty.
    pollfd ready{ends[0], POLLIN, 0};
    std::optional<int> result;
    int value = 0;
    if (::poll(&ready, 1, 2000) > 0 && ::read(ends[0], &value, sizeof value) == sizeof value) {
        result = value;
    }
    ::close(ends[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return result;
}

// A folder in which no new file can be made, not even by root: immutable
// for root (the files in it stay writable), without write permission for
// anyone else. `why_not` says why that could not be done here.
class ClosedFolder {
public:
    explicit ClosedFolder(fs::path folder) : folder_(std::move(folder))
    {
        // Root passes the permission bits, so mode 0555 would not stop it; the immutable attribute
        // does.
        if (::geteuid() == 0) {
            close_for_root();
        } else if (::chmod(folder_.c_str(), 0555) == 0) {
            // Set only once the closing has worked, so the destructor never changes a folder that
            // was left alone.
            undo_ = [this] { ::chmod(folder_.c_str(), 0755); };
        } else {
            why_not_ = std::string("chmod: ") + std::strerror(errno);
        }
        if (why_not_.empty()) {
            // The closing is tried out, not assumed. O_EXCL makes the open succeed only for a new
            // file; if one can be made, it is removed again and the reason makes the caller skip.
            const auto probe = folder_ / "probe";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
                why_not_ = "a new file could still be made in the folder";
            }
        }
    }
    // Has to run before the scratch folder is removed, as its files cannot be deleted while it is
    // closed. An object local to a test body does, since the fixture's members go later.
    ~ClosedFolder()
    {
        if (undo_) {
            undo_();
        }
    }
    // The undo step holds a pointer to this object, so a copy would carry a pointer to the
    // original and undo the closing a second time.
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    // Empty when the folder is closed; callers must check it before they rely on that.
    [[nodiscard]] const std::string& why_not() const { return why_not_; }

private:
    void close_for_root()
    {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first so that only the immutable bit is added and the others
        // survive. A file system without such attributes fails here, and the test is skipped.
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            why_not_ = std::string("the folder's attributes cannot be read: ") + std::strerror(errno);
        } else if (const int immutable = flags | FS_IMMUTABLE_FL; ::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
            why_not_ = std::string("the folder cannot be made immutable: ") + std::strerror(errno);
        } else {
            // Keeps the old flags by value and opens the folder anew, because the descriptor used
            // here is closed before this method returns.
            undo_ = [this, flags] {
                const int again = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
                ::ioctl(again, FS_IOC_SETFLAGS, &flags);
                ::close(again);
            };
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    fs::path folder_;
    std::string why_not_;
    std::function<void()> undo_;
};

class HostFiles : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return folder / name; }

    // Writes `text` as the whole of file `name`: the first error, or 0.
    int write(std::string_view name, std::string_view text)
    {
        auto opened = store.open_output(name);
        if (opened.error != 0) {
            return opened.error;
        }
        // Returning early destroys the opened file without a commit, which discards the new text.
        if (const int error = opened.file->write(bytes_of(text)); error != 0) {
            return error;
        }
        return opened.file->commit().error;
    }

    // Declared before the store, which is built from its path; members are made in this order and
    // destroyed in reverse.
    test_kit::TempFolder folder;
    host::HostFileStore store{folder.path()};
};

// ---- links -----------------------------------------------------------------

struct LinkCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // Makes DSET a link and gives the file that the link leads to.
    std::function<fs::path(const fs::path& folder)> link;
};

// GoogleTest finds this by argument type and prints the name in place of the object's raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

const LinkCase link_cases[] = {
    {"ToAFileBeside",
     [](const fs::path& f) {
         write_bytes(f / "settings.txt", old_settings);
         // A relative link text counts from the folder that holds the link, not from the process's
         // current folder.
         fs::create_symlink("settings.txt", f / "DSET");
         return f / "settings.txt";
     }},
    {"ToAFileInAnotherFolder",
     [](const fs::path& f) {
         fs::create_directory(f / "shared");
         write_bytes(f / "shared" / "DSET", old_settings);
         fs::create_symlink(f / "shared" / "DSET", f / "DSET");
         return f / "shared" / "DSET";
     }},
    {"ThroughAChain",
     [](const fs::path& f) {
         fs::create_directories(f / "one" / "two");
         write_bytes(f / "one" / "two" / "real", old_settings);
         // DSET leads to one/first, that by an absolute path to one/hop, and that to two/real,
         // which counts from one/ and so means one/two/real. Taken from the start folder it would
         // name a file that does not exist.
         fs::create_symlink("two/real", f / "one" / "hop");
         fs::create_symlink(f / "one" / "hop", f / "one" / "first");
         fs::create_symlink("one/first", f / "DSET");
         return f / "one" / "two" / "real";
     }},
    {"Dangling",
     [](const fs::path& f) {
         fs::create_directory(f / "shared");
         // The target is missing but its folder exists, so the write has to create shared/not-yet
         // and leave the link in place.
         fs::create_symlink("shared/not-yet", f / "DSET");
         return f / "shared" / "not-yet";
     }},
};

class WrittenThroughALink : public HostFiles, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(WrittenThroughALink, TheLinkStaysAndItsTargetHoldsTheNewFile)
{
    const fs::path target = GetParam().link(folder.path());
    // Follows the chain by hand before the write and notes each link's text. The first entry is
    // DSET's own, there in each case, and is compared afterwards.
    const std::vector<fs::path> links_before = [&] {
        std::vector<fs::path> texts;
        for (fs::path p = at("DSET"); fs::is_symlink(p);) {
            texts.push_back(fs::read_symlink(p));
            p = texts.back().is_absolute() ? texts.back() : p.parent_path() / texts.back();
        }
        return texts;
    }();

    ASSERT_EQ(write("DSET", new_settings), 0);
    EXPECT_TRUE(fs::is_symlink(at("DSET")));
    EXPECT_EQ(fs::read_symlink(at("DSET")), links_before.front());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(file_bytes(target), new_settings);
    EXPECT_EQ(file_bytes(at("DSET")), new_settings);
    // A temporary could be left beside the link or beside its target, so both folders are
    // searched.
    EXPECT_TRUE(hidden_entries(folder.path()).empty());
    EXPECT_TRUE(hidden_entries(target.parent_path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Links, WrittenThroughALink, ::testing::ValuesIn(link_cases),
                         [](const auto& test_info) { return test_info.param.name; });

// ---- read-only files, modes and owners --------------------------------------

TEST_F(HostFiles, AFileWithoutWritePermissionForItsOwnerIsLeftAsItIs)
{
    fs::create_directory(at("shared"));
    write_bytes(at("shared") / "DSET", old_settings);
    fs::create_symlink("shared/DSET", at("DSET"));
    // Mode 0466 lets group and others write but not the owner, and is refused too: the owner's bit
    // decides. Root would pass the system's own permission check, so under root EACCES has to come
    // from the store looking at the mode.
    for (const mode_t mode : {0444U, 0400U, 0466U}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_EQ(::chmod((at("shared") / "DSET").c_str(), mode), 0);
        EXPECT_EQ(write("DSET", new_settings), EACCES);
        EXPECT_EQ(file_bytes(at("shared") / "DSET"), old_settings);
        EXPECT_EQ(mode_of(at("shared") / "DSET"), mode);
        EXPECT_TRUE(fs::is_symlink(at("DSET")));
        EXPECT_TRUE(hidden_entries(at("shared")).empty());
    }
}

TEST_F(HostFiles, TheNewFileKeepsTheOldOnesModeOwnerAndGroup)
{
    // Giving a file to another user takes root, so the owner and group are checked only then.
    const bool root = ::geteuid() == 0;
    // A umask of 022 would turn 0664 into 0644, so the mode has to be set on the new file and not
    // just asked for when it is created.
    for (const mode_t mode : {0600U, 0640U, 0604U, 0664U, 0700U}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        write_bytes(at("DSET"), old_settings);
        ASSERT_EQ(::chmod(at("DSET").c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(::chown(at("DSET").c_str(), other_user, other_group), 0);
        }
        ASSERT_EQ(write("DSET", new_settings), 0);
        EXPECT_EQ(file_bytes(at("DSET")), new_settings);
        EXPECT_EQ(mode_of(at("DSET")), mode);
        if (root) {
            struct stat info {};
            ASSERT_EQ(::stat(at("DSET").c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, other_user);
            EXPECT_EQ(info.st_gid, other_group);
        }
    }
}

TEST_F(HostFiles, ANewFileGetsTheUsualModeLessTheUmask)
{
    // The umask belongs to the whole process, so it is put back straight after the write.
    const mode_t mask = ::umask(027);
    ASSERT_EQ(write("DSET", new_settings), 0);
    ::umask(mask);
    // The usual 0666 without the bits of 027 leaves 0640.
    EXPECT_EQ(mode_of(at("DSET")), 0640);
}

// ---- a folder where no new file can be made -----------------------------------

TEST_F(HostFiles, AWritableFileInAClosedFolderIsRewrittenInPlace)
{
    // The file and its mode have to be in place before the folder is closed, as it could not be
    // created afterwards.
    write_bytes(at("DSET"), old_settings);
    ASSERT_EQ(::chmod(at("DSET").c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(at("DSET").c_str(), &before), 0);
    const ClosedFolder closed(folder.path());
    if (!closed.why_not().empty()) {
        GTEST_SKIP() << closed.why_not();
    }
    // The lengths go from 19 bytes to 21, then 13, then 19. Writing 13 bytes over 21 without
    // cutting the file would leave 8 old bytes at its end.
    for (const std::string_view text : {new_settings, std::string_view("\"A\",\"a\",\"E\"\r\n"), old_settings}) {
        SCOPED_TRACE(std::string(text));
        ASSERT_EQ(write("DSET", text), 0);
        EXPECT_EQ(file_bytes(at("DSET")), text);
    }
    struct stat after {};
    ASSERT_EQ(::stat(at("DSET").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written over";
    EXPECT_EQ(after.st_mode & 07777, 0640U);
    EXPECT_TRUE(hidden_entries(folder.path()).empty());
}

TEST_F(HostFiles, AClosedFolderStillRefusesANewFileAndAReadOnlyOne)
{
    write_bytes(at("READONLY"), old_settings);
    ASSERT_EQ(::chmod(at("READONLY").c_str(), 0444), 0);
    const ClosedFolder closed(folder.path());
    if (!closed.why_not().empty()) {
        GTEST_SKIP() << closed.why_not();
    }
    const int refused = write("DSET", new_settings);
    // Missing write permission gives an ordinary user EACCES; the immutable attribute gives root
    // EPERM.
    EXPECT_TRUE(refused == EACCES || refused == EPERM) << std::strerror(refused);
    EXPECT_FALSE(fs::exists(at("DSET")));
    // Rewriting in place must not become a way round the read-only mode, so this is EACCES for
    // root as well.
    EXPECT_EQ(write("READONLY", new_settings), EACCES);
    EXPECT_EQ(file_bytes(at("READONLY")), old_settings);
}

// The file-size limit stops a rewrite half way; SIGXFSZ is ignored meanwhile
// so that the write fails instead of ending the test.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, since SIGXFSZ by default ends the
    // process.
    explicit FileSizeLimit(rlim_t bytes) : previous_signal_(::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered; with the hard one untouched, the destructor can raise it
        // again without privileges.
        limited.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    [[nodiscard]] bool set() const { return set_; }

private:
    rlimit previous_{};
    sighandler_t previous_signal_;
    bool set_ = false;
};

TEST_F(HostFiles, AFailedRewriteInPlacePutsTheOldBytesBack)
{
    write_bytes(at("DSET"), old_settings);
    const ClosedFolder closed(folder.path());
    if (!closed.why_not().empty()) {
        GTEST_SKIP() << closed.why_not();
    }
    // This text is 212 bytes long against a limit of 19 + 10 = 29, so the rewrite fails part way,
    // while the old 19 bytes still fit when they are put back under the same limit.
    const std::string longer = "\"" + std::string(200, 'N') + "\",\"b\",\"I\"\r\n";
    int error = 0;
    {
        // The limit covers the whole process, so it is kept to this block and is gone before the
        // results are checked.
        const FileSizeLimit limit(old_settings.size() + 10);
        ASSERT_TRUE(limit.set());
        error = write("DSET", longer);
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(file_bytes(at("DSET")), old_settings);
}

// ---- names that are no files: never waited on ------------------------------------

struct OddNameCase {
    std::string name;
    std::function<void(const fs::path& dset)> make;
};

void PrintTo(const OddNameCase& c, std::ostream* out)
{
    *out << c.name;
}

// A plain open of a FIFO for reading waits for a writer, /dev/zero never comes to an end, and
// /dev/null accepts bytes and keeps none, so each would hang or mislead a store that opened it
// like a file.
const OddNameCase odd_name_cases[] = {
    {"Fifo", [](const fs::path& dset) { ASSERT_EQ(::mkfifo(dset.c_str(), 0644), 0); }},
    {"LinkToAFifo",
     [](const fs::path& dset) {
         ASSERT_EQ(::mkfifo((dset.parent_path() / "pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", dset);
     }},
    {"LinkToDevZero", [](const fs::path& dset) { fs::create_symlink("/dev/zero", dset); }},
    {"LinkToDevNull", [](const fs::path& dset) { fs::create_symlink("/dev/null", dset); }},
};

class NotAFile : public HostFiles, public ::testing::WithParamInterface<OddNameCase> {};

TEST_P(NotAFile, IsRefusedAtOnceForReadingAndWriting)
{
    GetParam().make(at("DSET"));
    // fs::status follows links, so for the link cases this is the type of the FIFO or device
    // behind the link.
    const auto type_before = fs::status(at("DSET")).type();
    // An empty result means the time ran out; an error number, whatever it is, means the open came
    // back.
    const auto opened_for_reading = within_two_seconds([&] { return store.open_input("DSET").error; });
    ASSERT_TRUE(opened_for_reading) << "the open waited";
    EXPECT_EQ(*opened_for_reading, machine::not_a_regular_file);
    const auto written = within_two_seconds([&] { return write("DSET", new_settings); });
    ASSERT_TRUE(written) << "the open for writing waited";
    EXPECT_EQ(*written, machine::not_a_regular_file);
    EXPECT_EQ(fs::status(at("DSET")).type(), type_before) << "left as it was";
    EXPECT_TRUE(hidden_entries(folder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Names, NotAFile, ::testing::ValuesIn(odd_name_cases),
                         [](const auto& test_info) { return test_info.param.name; });

TEST_F(HostFiles, AFolderOfTheNameIsAFolder)
{
    fs::create_directory(at("DSET"));
    // A folder has an answer of its own, EISDIR, apart from the one for FIFOs and devices.
    EXPECT_EQ(store.open_input("DSET").error, EISDIR);
    EXPECT_EQ(write("DSET", new_settings), EISDIR);
}

// ---- temporaries ---------------------------------------------------------------

TEST_F(HostFiles, LinksPlantedAtTheTemporarysNamesAreNeverOpened)
{
    const auto victim = at("victim");
    write_bytes(victim, "the operator's precious file");
    // Fixed names, an unfilled mkstemp-style pattern and two filled ones. Opening one of them for
    // writing without care for links would overwrite the victim file.
    const std::vector<std::string> planted{".DSET.new", ".DSET.new.XXXXXX", ".DSET.tmp", ".DSET.new.000000",
                                           ".DSET.new.aaaaaa"};
    for (const auto& name : planted) {
        fs::create_symlink(victim, at(name));
    }
    ASSERT_EQ(write("DSET", new_settings), 0);
    EXPECT_EQ(file_bytes(victim), "the operator's precious file");
    EXPECT_FALSE(fs::is_symlink(at("DSET")));
    EXPECT_EQ(file_bytes(at("DSET")), new_settings);
    for (const auto& name : planted) {
        EXPECT_TRUE(fs::is_symlink(at(name))) << name << " is left as it is";
    }
}

TEST_F(HostFiles, EachTemporaryHasAFreshName)
{
    auto first = store.open_output("DSET");
    // Opened while the first is still uncommitted, so two temporaries for the same name lie side
    // by side.
    auto second = store.open_output("DSET");
    ASSERT_EQ(first.error, 0);
    ASSERT_EQ(second.error, 0);
    const auto names = hidden_entries(folder.path());
    ASSERT_EQ(names.size(), 2U);
    EXPECT_NE(names[0], names[1]);
    for (const auto& name : names) {
        // The digits are a process number and the six characters after them vary, as in
        // ".DSET.new.4194305.Ab3dE9".
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(\.DSET\.new\.[0-9]+\.[A-Za-z0-9]{6})"))) << name;
    }
    // Destroying the file object without a commit has to remove its temporary.
    first.file.reset();
    second.file.reset();
    EXPECT_TRUE(hidden_entries(folder.path()).empty()) << "an uncommitted file leaves nothing behind";
}

TEST_F(HostFiles, StaleTemporariesAreRemovedOnlyWhenPlainFilesOfThisUser)
{
    // No process has a number above the largest the host hands out.
    const std::string gone = ".DSET.new.4194305.";
    write_bytes(at(".DSET.new"), "\"STALE\"");      // the fixed name of earlier versions
    write_bytes(at(gone + "Ab3dE9"), "\"STALE\"");  // a killed run's
    write_bytes(at("victim"), "kept");
    // "Link01" and "Fold01" have the six characters of a real temporary's name, so only their type
    // can keep these two from being removed.
    fs::create_symlink("victim", at(gone + "Link01"));
    fs::create_directory(at(gone + "Fold01"));
    // Process 1 runs as long as the system does, so a temporary with its number counts as in use.
    write_bytes(at(".DSET.new.1.Ab3dE9"), "of a process that still runs");
    write_bytes(at(".DSET.backup"), "the operator's own copy");
    // Seven characters where a temporary has six, so the pattern must match the whole name and not
    // just its beginning.
    write_bytes(at(gone + "toolong"), "no temporary's name");
    std::vector<std::string> staying{".DSET.backup", ".DSET.new.1.Ab3dE9", gone + "Fold01", gone + "Link01",
                                     gone + "toolong"};
    // Root could delete this file, so only a check of its owner keeps it there.
    if (::geteuid() == 0) {
        write_bytes(at(gone + "Other1"), "another user's");
        ASSERT_EQ(::chown(at(gone + "Other1").c_str(), other_user, other_group), 0);
        staying.push_back(gone + "Other1");
    }
    // Writing DSET is also what clears its stale temporaries; no separate call does it.
    ASSERT_EQ(write("DSET", new_settings), 0);
    auto left = hidden_entries(folder.path());
    std::sort(left.begin(), left.end());
    std::sort(staying.begin(), staying.end());
    // Equality shows both sides: the two stale files are gone, and nothing else was removed or
    // added.
    EXPECT_EQ(left, staying);
    EXPECT_EQ(file_bytes(at("victim")), "kept");
    EXPECT_EQ(file_bytes(at("DSET")), new_settings);
}

}  // namespace
