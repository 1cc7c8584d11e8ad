// tagview: the labels of a printer stream drawn at true size as PDF, PNG or SVG.
#include <iostream>
#include <string_view>
#include <vector>

#include "programs/viewing/tagview_run.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return viewer::run_tagview(args, std::cin, std::cout, std::cerr);
}
