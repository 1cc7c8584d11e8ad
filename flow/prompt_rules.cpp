/*
 * Decides what a typed key or line means at a prompt, without touching the screen or the run
 * state. Some functions turn the input into an enum value, others only tell whether an answer will
 * do; flow/setup.cpp repeats a question until one of the latter returns true.
 */
#include "flow/prompt_rules.hpp"

#include "record/run_state.hpp"

namespace flow {
namespace {

constexpr char enter = 13;

bool is_one_of(std::string_view answer, std::string_view letters)
{
    // The length test comes first, so an empty answer fails before answer[0] is read, and "EI"
    // fails although both letters are listed.
    return answer.size() == 1 && letters.find(answer[0]) != std::string_view::npos;
}

}  // namespace

FirstScreenChoice first_screen_choice(std::string_view key)
{
    if (key.empty()) {
        return FirstScreenChoice::refuse;
    }
    if (key[0] == enter) {
        return FirstScreenChoice::go_on;
    }
    // Only the first character counts here, whereas label_or_exit_choice wants "E" or "e" to be
    // the whole key.
    return key[0] == 'S' || key[0] == 's' ? FirstScreenChoice::setup : FirstScreenChoice::refuse;
}

LabelOrExitChoice label_or_exit_choice(std::string_view key)
{
    if (!key.empty() && key[0] == enter) {
        return LabelOrExitChoice::label;
    }
    return key == "E" || key == "e" ? LabelOrExitChoice::exit : LabelOrExitChoice::refuse;
}

bool is_sort_answer(std::string_view answer)
{
    return is_one_of(answer, "NnXxDd");
}

bool is_drive_answer(std::string_view answer)
{
    return is_one_of(answer, "AaBb");
}

bool is_printer_answer(std::string_view answer)
{
    return is_one_of(answer, "EeIi");
}

bool is_owner_name(std::string_view name, std::size_t limit)
{
    // The settings file has no escape for a double quote inside a field.
    return name.size() <= limit && name.find('"') == std::string_view::npos;
}

std::string effective_disk_name(std::string typed, const std::string& last_disk_name)
{
    return !typed.empty() && typed[0] == ' ' ? last_disk_name : typed;
}

DiskNameDecision disk_name_decision(std::string_view disk_name)
{
    // Tested before the length, so an overlong name that begins with XX is skipped, not refused.
    if (disk_name.starts_with("XX") || disk_name.starts_with("xx")) {
        return DiskNameDecision::skip;
    }
    return disk_name.size() > record::max_disk_name ? DiskNameDecision::refuse : DiskNameDecision::accept;
}

}  // namespace flow
