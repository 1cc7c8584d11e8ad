/*
 * Hands the command line to the shared launcher with tagscr21's profile.
 */
#include "programs/launch.hpp"
#include "programs/profiles/profiles.hpp"

int main(int argc, char** argv)
{
    return programs::launch(argc, argv, programs::tagscr21_profile());
}
