/*
 * Starts the launcher with the 5.25-inch profile and label size.
 */
#include "programs/launch.hpp"
#include "programs/profiles.hpp"

int main(int argc, char** argv)
{
    return programs::launch(argc, argv, programs::tagscr21_profile(), machine::LabelSize::five_and_a_quarter);
}
