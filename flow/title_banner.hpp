// The framed title of the first screen and the space-bar wait.
#pragma once

#include "record/run_state.hpp"

namespace flow {

void show_title_banner(record::RunState& run);
void wait_for_space_bar(record::RunState& run);

// The column that centres the 27-character messages: width / 2 - 13, rounded.
[[nodiscard]] int centred_message_column();

}  // namespace flow
