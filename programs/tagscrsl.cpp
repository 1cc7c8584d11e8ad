/*
 * Starts the launcher with the 3.5-inch profile and label size.
 */
#include "programs/launch.hpp"
#include "programs/profiles.hpp"

int main(int argc, char** argv)
{
    return programs::launch(argc, argv, programs::tagscrsl_profile(), machine::LabelSize::three_and_a_half);
}
