// A run's hold on its label sheets: a second hold on the same destination
// and stock is refused with the holder's process number, any other is
// not; a drawing helper that got the hold keeps it after the run has let
// go, until it ends.
#include "host/printer/sheet_hold.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "host/printer/drawing_helper.hpp"
#include "tests/kit/temp_folder.hpp"

namespace {

using machine::SheetHold;
using machine::SheetKey;

const SheetKey laser{"cups:Laser", "letter-35"};

// The variant carries either the hold or the text of the refusal, so callers check which one they
// have before they use std::get.
std::variant<SheetHold, std::string> hold(const std::filesystem::path& folder, std::vector<SheetKey> keys)
{
    return SheetHold::take(folder, keys);
}

TEST(SheetHoldTest, ASecondRunOnTheSameSheetIsRefusedAndNamesTheFirst)
{
    test_kit::TempFolder folder;
    // Two keys are taken in one call, and the second run below asks for just one of them, so an
    // overlap in a single sheet is enough for a refusal.
    const auto first = hold(folder.path(), {laser, {"cups:Laser", "a4-35"}});
    ASSERT_TRUE(std::holds_alternative<SheetHold>(first));
    const auto second = hold(folder.path(), {{"cups:Laser", "a4-35"}});
    ASSERT_TRUE(std::holds_alternative<std::string>(second));
    // Both holds are asked for by this test process, so the holder named is getpid() itself. A
    // hold therefore also excludes its own process, which classic per-process fcntl record locks
    // would not do.
    EXPECT_EQ(std::get<std::string>(second),
              "the sheets a4-35 of cups:Laser are in use by process " + std::to_string(::getpid()) + " in this folder");
    // Other sheets: another stock, another destination, another folder.
    test_kit::TempFolder elsewhere;
    // The first hold is still alive here. Every entry shares two of folder, destination and stock
    // with a held sheet and differs in the third, so each part must count.
    for (const auto& [where, key] : {std::pair{folder.path(), SheetKey{"cups:Laser", "letter-525"}},
                                     {folder.path(), SheetKey{"sheets.pdf", "letter-35"}},
                                     {elsewhere.path(), laser}}) {
        EXPECT_TRUE(std::holds_alternative<SheetHold>(hold(where, {key}))) << key.destination << " " << key.stock;
    }
}

TEST(SheetHoldTest, IsLetGoWithTheRunAndKeptByItsHelperUntilItEnds)
{
    test_kit::TempFolder folder;
    {
        // The inner scope destroys the hold at its closing brace, which has to release it before
        // the next take.
        const auto first = hold(folder.path(), {laser});
        ASSERT_TRUE(std::holds_alternative<SheetHold>(first));
    }
    auto run = hold(folder.path(), {laser});
    ASSERT_TRUE(std::holds_alternative<SheetHold>(run)) << "the first run let go";
    // The helper is handed the descriptors of the run's hold. Its sleep of 30 seconds is there to
    // outlast the checks, so the hold does not end by itself.
    auto helper =
        std::make_unique<machine::DrawingHelper>("/bin/sleep", std::vector<std::string>{"30"}, folder.path(),
                                                 std::chrono::seconds(1), std::get<SheetHold>(run).descriptors());
    ASSERT_FALSE(helper->start_fault().failed());
    // Assigning an empty hold drops the run's own share. This must come after the helper has
    // started, or nobody would hold the sheet in between.
    run = SheetHold();
    EXPECT_TRUE(std::holds_alternative<std::string>(hold(folder.path(), {laser}))) << "the helper holds it";
    // The sheet is asked for again on the next line without a wait, so the helper's share must be
    // gone when abandon returns.
    helper->abandon();
    EXPECT_TRUE(std::holds_alternative<SheetHold>(hold(folder.path(), {laser})));
}

TEST(SheetHoldTest, ALockFileNameIsHiddenAndDiffersForEachDestinationAndStock)
{
    EXPECT_EQ(machine::sheet_lock_name(laser), machine::sheet_lock_name(SheetKey{"cups:Laser", "letter-35"}));
    EXPECT_NE(machine::sheet_lock_name(laser), machine::sheet_lock_name(SheetKey{"cups:Laser", "a4-35"}));
    // Both keys join to "abc", so the name has to keep the boundary between destination and stock.
    EXPECT_NE(machine::sheet_lock_name(SheetKey{"ab", "c"}), machine::sheet_lock_name(SheetKey{"a", "bc"}));
    EXPECT_TRUE(machine::sheet_lock_name(laser).starts_with(".LABELS.NXT."));
    EXPECT_TRUE(machine::sheet_lock_name(laser).ends_with(".lock"));
}

}  // namespace
