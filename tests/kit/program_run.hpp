// One whole run of a program on the in-memory machine.
#pragma once

#include "flow/main_flow.hpp"
#include "programs/profiles/profiles.hpp"
#include "record/run_state.hpp"
#include "tests/kit/memory_machine.hpp"

namespace test_kit {

struct ProgramRun : MemoryMachine {
    explicit ProgramRun(const record::Profile& profile, machine::DriveBay* bay = nullptr)
        : MemoryMachine(bay), run(con, profile)
    {
    }

    // Runs the program until it ends or the key script is used up; true
    // when it ended through its exit screen.
    bool go()
    {
        bool ended = false;
        run_until_keys_run_out([&] {
            flow::run_program(run);
            ended = true;
        });
        return ended;
    }

    // Runs one operation of the run until it returns or the keys run out.
    template <typename Step>
    void go_step(Step step)
    {
        run_until_keys_run_out(step);
    }

    record::RunState run;
};

inline constexpr char enter[] = "\r";

}  // namespace test_kit
