// The one place where the run recovers from a numbered run-time error: the
// ERROR CONDITION screen, the hint for the number, the space-bar wait.
#pragma once

#include <string_view>

#include "flow/run_state.hpp"

namespace flow {

// The hint shown for an error number; empty for numbers without one.
[[nodiscard]] std::string_view error_hint(int error_number);

// Shows the error screen and waits for the space bar. The caller then goes
// on at the label-or-exit prompt. Channels that the failed operation left
// taken are freed, so that a mended DSET is read at the next label run.
void handle_run_error(RunState& run, int error_number);

}  // namespace flow
