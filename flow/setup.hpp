// The setup screen and the settings file DSET in the start folder.
#pragma once

#include "flow/run_state.hpp"

namespace flow {

inline constexpr std::string_view settings_file_name = "DSET";
inline constexpr int settings_channel = 1;

void run_setup(RunState& run);
void write_settings(RunState& run);
void read_settings(RunState& run);

}  // namespace flow
