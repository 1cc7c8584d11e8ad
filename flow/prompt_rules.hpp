// The decisions of the prompts, apart from the screen work around them.
#pragma once

#include <string>
#include <string_view>

#include "record/settings.hpp"

namespace flow {

enum class FirstScreenChoice { refuse, go_on, setup };
enum class LabelOrExitChoice { refuse, label, exit };
enum class DiskNameDecision { accept, skip, refuse };

[[nodiscard]] FirstScreenChoice first_screen_choice(std::string_view key);
[[nodiscard]] LabelOrExitChoice label_or_exit_choice(std::string_view key);
[[nodiscard]] bool is_sort_answer(std::string_view answer);
[[nodiscard]] bool is_drive_answer(std::string_view answer);
[[nodiscard]] bool is_printer_answer(std::string_view answer);
[[nodiscard]] bool is_owner_name(std::string_view name, std::size_t limit);
// The name the label gets: a leading blank reuses the last name, whole.
[[nodiscard]] std::string effective_disk_name(std::string typed, const std::string& last_disk_name);
[[nodiscard]] DiskNameDecision disk_name_decision(std::string_view disk_name);

}  // namespace flow
