// tagscr-draw: draws the picture target of the label programs (--printer
// NAME.pdf, .png or .svg) with tagview's code, in a process of its own, so
// that the label programs need no drawing library.
#include <signal.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "machine/emergency_exit.hpp"
#include "viewer/draw_helper_run.hpp"

int main(int argc, char** argv)
{
    // A picture half written when a signal ends the helper is removed; a
    // port that has gone makes the answer fail, not the helper end.
    machine::install_emergency_exit();
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return viewer::run_draw_helper(args, STDIN_FILENO, STDOUT_FILENO);
}
