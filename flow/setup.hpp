// The setup screen and the settings file DSET in the start folder.
#pragma once

#include "record/run_state.hpp"

namespace flow {

inline constexpr std::string_view settings_file_name = "DSET";
inline constexpr int settings_channel = 1;

void run_setup(record::RunState& run);
void write_settings(record::RunState& run);
void read_settings(record::RunState& run);

}  // namespace flow
