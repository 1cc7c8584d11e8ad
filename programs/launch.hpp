// Starts a program on the real machine: reads the command line, wires the
// terminal, the start folder, the drives and the printer port, and runs.
#pragma once

#include "machine/sheet_stocks.hpp"
#include "record/profile.hpp"

namespace programs {

// Returns the process exit status: 0 after the exit screen, 2 for a bad
// command line, 1 after the final report of an error the run could not
// handle. `label` is the label the program prints, which a named stock
// must hold.
int launch(int argc, char** argv, const record::Profile& profile, machine::LabelSize label);

}  // namespace programs
