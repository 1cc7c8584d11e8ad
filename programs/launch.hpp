// Starts a program on the real machine: reads the command line, wires the
// terminal, the start folder, the drives and the printer port, and runs.
#pragma once

#include "record/profile.hpp"

namespace programs {

// Returns the process exit status: 0 after the exit screen, 2 for a bad
// command line, 1 after the final report of an error the run could not
// handle. A named stock must hold the profile's label.
int launch(int argc, char** argv, const record::Profile& profile);

}  // namespace programs
