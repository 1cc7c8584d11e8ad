// A run's hold on its label sheets: a second hold on the same destination
// and stock is refused with the holder's process number, any other is
// not; a drawing helper that got the hold keeps it after the run has let
// go, until it ends.
#include "host/printer/sheet_hold.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/printer/drawing_helper.hpp"
#include "tests/host/printer/printer_test_folder.hpp"
#include "tests/kit/acceptance_desk.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using host::SheetHold;
using host::SheetKey;

// Takes holds on label sheets through SheetHold::take, which answers with either a SheetHold or
// the text of a refusal, so the tests read the outcome from the variant's alternative. The tests
// that take a hold work in scratch folders. A hold lives as long as its object, so where a result
// is kept or dropped decides what the next take finds. The last two tests turn to the lock file:
// what may not stand at its name, and how that name depends on the key.
const SheetKey laser{"cups:Laser", "letter-35"};

std::variant<host::SheetHold, std::string> hold(const std::filesystem::path& folder, std::vector<host::SheetKey> keys)
{
    return SheetHold::take(folder, keys);
}

TEST(SheetHoldTest, ASecondRunOnTheSameSheetIsRefusedAndNamesTheFirst)
{
    test_kit::TempFolder folder;
    // One take covers two keys, and the clash below is on the second of them, so locking just the
    // first key of a list would show here.
    const auto first = hold(folder.path(), {laser, {"cups:Laser", "a4-35"}});
    ASSERT_TRUE(std::holds_alternative<host::SheetHold>(first));
    const auto second = hold(folder.path(), {{"cups:Laser", "a4-35"}});
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    // Both holds are taken in this process, so the holder named is the test itself. A lock owned
    // by the process as a whole, such as a POSIX record lock, would let the second take through.
    EXPECT_EQ(std::get<std::string>(second),
              "the sheets a4-35 of cups:Laser are in use by process " + std::to_string(::getpid()) + " in this folder");
    // Other sheets: another stock, another destination, another folder.
    test_kit::TempFolder elsewhere;
    for (const auto& [where, key] : {std::pair{folder.path(), host::SheetKey{"cups:Laser", "letter-525"}},
                                     {folder.path(), SheetKey{"sheets.pdf", "letter-35"}},
                                     {elsewhere.path(), laser}}) {
        EXPECT_TRUE(std::holds_alternative<SheetHold>(hold(where, {key}))) << key.destination << " " << key.stock;
    }
}

TEST(SheetHoldTest, IsLetGoWithTheRunAndKeptByItsHelperUntilItEnds)
{
    test_kit::TempFolder folder;
    {
        const auto first = hold(folder.path(), {laser});
        ASSERT_TRUE(std::holds_alternative<host::SheetHold>(first));
    }
    auto run = hold(folder.path(), {laser});
    ASSERT_TRUE(std::holds_alternative<host::SheetHold>(run)) << "the first run let go";
    // The sleep draws nothing; it only has to stay alive with the hold's descriptors open. Its 30
    // seconds outlast the checks below.
    auto helper =
        std::make_unique<host::DrawingHelper>("/bin/sleep", std::vector<std::string>{"30"}, folder.path(),
                                              std::chrono::seconds(1), std::get<host::SheetHold>(run).descriptors());
    ASSERT_FALSE(helper->start_fault().failed());
    // Assigning an empty hold drops the run's own share, so a refusal after this can only come
    // from the descriptors in the child.
    run = SheetHold();
    EXPECT_TRUE(std::holds_alternative<std::string>(hold(folder.path(), {laser}))) << "the helper holds it";
    helper->abandon();
    // Nothing waits in between, so the lock has to be free by the time abandon() returns.
    EXPECT_TRUE(std::holds_alternative<SheetHold>(hold(folder.path(), {laser})));
}

// A lock file's name taken by something that is no file: no lock would be
// had, so the run is refused instead of starting unguarded, and what the
// name holds is left as it is.
TEST(SheetHoldTest, ALockThatIsNoFileRefusesTheRun)
{
    // The text in `what` is also the wording expected in the refusal.
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path& lock, const std::filesystem::path& aside);
    } cases[] = {
        {"a symbolic link", [](const std::filesystem::path& lock,
                               const std::filesystem::path& aside) { std::filesystem::create_symlink(aside, lock); }},
        {"a folder", [](const std::filesystem::path& lock,
                        const std::filesystem::path&) { std::filesystem::create_directory(lock); }},
        {"a FIFO",
         [](const std::filesystem::path& lock, const std::filesystem::path&) {
             ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0) << std::strerror(errno);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_kit::TempFolder folder;
        const auto aside = folder / "aside";
        // The link case points at this existing file, so following the link would find something
        // that can be locked.
        test_kit::write_bytes(aside, "kept\n");
        const auto lock = folder / host::sheet_lock_name(laser);
        c.make(lock, aside);
        // The second round shows that the first refusal did not clear the name: a removed obstacle
        // would let this run start.
        for (int run = 0; run < 2; ++run) {
            const auto refused = hold(folder.path(), {laser});
            if (!std::holds_alternative<std::string>(refused)) {
                ADD_FAILURE() << "run " << run << " started without a lock";
                continue;
            }
            EXPECT_EQ(std::get<std::string>(refused),
                      "the sheets letter-35 of cups:Laser cannot be held: " + host::sheet_lock_name(laser) +
                          " in this folder is " + c.what + ", not a file");
        }
        EXPECT_EQ(printer_test::file_text(aside), "kept\n");
        // The link is asked for first because the other two questions follow links.
        EXPECT_TRUE(std::filesystem::is_symlink(lock) || std::filesystem::is_directory(lock) ||
                    std::filesystem::is_fifo(lock));
    }
}

TEST(SheetHoldTest, ALockFileNameIsHiddenAndDiffersForEachDestinationAndStock)
{
    EXPECT_EQ(host::sheet_lock_name(laser), host::sheet_lock_name(host::SheetKey{"cups:Laser", "letter-35"}));
    EXPECT_NE(host::sheet_lock_name(laser), host::sheet_lock_name(host::SheetKey{"cups:Laser", "a4-35"}));
    // Both pairs join to "abc", so a name made by simply running the two parts together would be
    // the same for both.
    EXPECT_NE(host::sheet_lock_name(host::SheetKey{"ab", "c"}), host::sheet_lock_name(SheetKey{"a", "bc"}));
    EXPECT_TRUE(host::sheet_lock_name(laser).starts_with(".LABELS.NXT."));
    EXPECT_TRUE(host::sheet_lock_name(laser).ends_with(".lock"));
}

}  // namespace
