// The one thread of control of either program, from the title banner to the
// exit screen.
#pragma once

#include "record/run_state.hpp"

namespace flow {

// Runs the program to its end. A run-time error raised while the error
// handler itself runs is not handled: it leaves this function.
void run_program(record::RunState& run);

}  // namespace flow
