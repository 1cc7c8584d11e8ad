// The one place where the run recovers from a numbered run-time error: the
// ERROR CONDITION screen, the hint for the number, the space-bar wait.
#pragma once

#include <string>
#include <string_view>

#include "record/run_state.hpp"

namespace flow {

// The hint shown for an error number; empty for numbers without one.
[[nodiscard]] std::string_view error_hint(int error_number);

// Shows the error screen and waits for the space bar. The caller then goes
// on at the label-or-exit prompt. Channels that the failed operation left
// taken are freed, so that a mended DSET is read at the next label run.
// `host_detail`, what the host said of the fault, goes on the line below the
// hint; without it that line stays empty.
void handle_run_error(record::RunState& run, int error_number, std::string_view host_detail = {});

// The host's detail as the error screen shows it: control bytes as "?", in
// the columns left of the row. A longer "PATH: REASON" gives up the middle
// of its path ("archive...ame/disk07.imd: No such file or directory"),
// so that the reason stays whole; any other detail is cut at the right.
[[nodiscard]] std::string detail_line(std::string_view host_detail);

}  // namespace flow
