// The prompts of whole runs in memory: keys as the terminal sends them, and
// how long each poll lets the terminal sleep.
#include <gtest/gtest.h>

#include <functional>

#include "tests/kit/program_run.hpp"
#include "tests/kit/terminal_keys.hpp"

namespace {

using test_kit::ProgramRun;

const record::Profile& profile_named(std::string_view name)
{
    return name == "tagscr21" ? programs::tagscr21_profile() : programs::tagscrsl_profile();
}

struct PromptCase {
    const char* name;
    const char* keys_to_it;  // typed from the start of the run
    bool with_disk;          // DSET and an empty disk in drive A
    const char* shows;       // a text of the prompt's screen
};

const PromptCase first_screen{"first screen", "", false, "Press <S> Key for Setup Routine"};
const PromptCase label_or_exit{"label-or-exit", "\rN\r", false, "Press <E> to Exit or <ENTER> to label a disk:"};

bool shows(const ProgramRun& p, std::string_view text)
{
    for (int row = 1; row <= machine::screen_rows; ++row) {
        if (p.line(row).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void set_up_disk(ProgramRun& p)
{
    p.put_file("DSET", "\"ME\",\"a\",\"E\"\r\n");
    p.drives.disks[1].entries.clear();
}

struct TerminalKeyCase {
    PromptCase prompt;
    const char* name;
    const char* sent;  // the bytes the terminal sends
};

class PromptKeys : public ::testing::TestWithParam<std::string_view> {};

// Alt with a letter comes as ESC and the letter, and Ctrl+J as LF: keys that
// these prompts do not offer.
TEST_P(PromptKeys, AltKeysAndCtrlJBeepAndChangeNothing)
{
    const TerminalKeyCase cases[] = {
        {first_screen, "Alt+S", "\x1bs"},
        {first_screen, "Alt+Shift+S", "\x1bS"},
        {first_screen, "Ctrl+J", "\n"},
        {label_or_exit, "Alt+E",
         "\x1b"
         "e"},
        {label_or_exit, "Ctrl+J", "\n"},
    };
    for (const TerminalKeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.prompt.name) + ", " + c.name);
        ProgramRun p{profile_named(GetParam())};
        machine::TextScreen before;
        p.terminal.type(c.prompt.keys_to_it);
        p.terminal.then([&] {
            before = p.con.screen();
            EXPECT_TRUE(shows(p, c.prompt.shows));
        });
        test_kit::send_from_terminal(p.terminal, c.sent);
        bool back_at_the_prompt = false;
        p.terminal.then([&] {
            back_at_the_prompt = true;
            EXPECT_TRUE(p.con.screen() == before) << "the screen changed";
        });
        EXPECT_FALSE(p.go()) << "the run ended";
        EXPECT_TRUE(back_at_the_prompt);
        EXPECT_EQ(p.terminal.beeps, 1);
    }
}

// Every prompt loop polls; once a poll has found no key and the screen stands
// still, the next poll sleeps until a key comes. The first poll after a key
// does not wait.
TEST_P(PromptKeys, EachPromptSleepsOnceItsScreenStandsStill)
{
    const PromptCase prompts[] = {
        first_screen,
        {"setup's owner name", "S", false, "ENTER YOUR NAME:"},
        {"sort choice", "\r", false, "Or Don't sort <D>:"},
        label_or_exit,
        {"disk name", "\rN\r\r", true, "ENTER A NAME FOR THIS DISK:"},
        {"error screen", "\rN\r\r", false, "Press Space Bar to Continue"},  // no DSET: error 53
    };
    for (const PromptCase& prompt : prompts) {
        SCOPED_TRACE(prompt.name);
        ProgramRun p{profile_named(GetParam())};
        if (prompt.with_disk) {
            set_up_disk(p);
        }
        std::vector<std::chrono::milliseconds> waits;
        const auto note_wait = [&] { waits.push_back(p.terminal.last_wait); };
        p.terminal.type(prompt.keys_to_it);
        p.terminal.then([&] {
            note_wait();
            EXPECT_TRUE(shows(p, prompt.shows));
        });
        p.terminal.idle();
        p.terminal.then(note_wait);
        p.terminal.idle();  // woken by a resize, say
        p.terminal.then(note_wait);
        EXPECT_FALSE(p.go());
        EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(0), machine::no_time_limit,
                                                                 machine::no_time_limit}));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PromptKeys, ::testing::Values("tagscr21", "tagscrsl"),
                         [](const auto& test_info) { return std::string(test_info.param); });

}  // namespace
