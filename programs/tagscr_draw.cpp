// tagscr-draw: draws the picture target of the label programs (--printer
// NAME.pdf, .png or .svg) with tagview's code, in a process of its own, so
// that the label programs need no drawing library.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "host/system/emergency_exit.hpp"
#include "programs/viewing/draw_helper_run.hpp"

namespace {

// The helper lives as long as the label program and does the same work for
// every label. Memory freed after a label is kept for the next one instead
// of going back to the system to be asked for again (glibc would map and
// unmap the font tables that each page's PDF reads), so the peak stays
// where the first labels put it.
constexpr int kept_for_reuse = 16 * 1024 * 1024;

}  // namespace

int main(int argc, char** argv)
{
    ::mallopt(M_MMAP_THRESHOLD, kept_for_reuse);
    ::mallopt(M_TRIM_THRESHOLD, kept_for_reuse);
    // A picture half written when a signal ends the helper is removed; a
    // port that has gone makes the answer fail, not the helper end.
    host::install_emergency_exit();
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return viewer::run_draw_helper(args, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
}
