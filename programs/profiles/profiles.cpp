/*
 * Gathers the two profiles in one array and finds one by exact, case-sensitive program name,
 * giving null when neither matches.
 */
#include "programs/profiles/profiles.hpp"

namespace programs {

std::array<const record::Profile*, 2> program_profiles()
{
    return {&tagscr21_profile(), &tagscrsl_profile()};
}

const record::Profile* profile_named(std::string_view program_name)
{
    for (const auto* profile : program_profiles()) {
        if (profile->program_name == program_name) {
            return profile;
        }
    }
    return nullptr;
}

}  // namespace programs
