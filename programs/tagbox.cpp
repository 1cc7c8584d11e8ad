// tagbox: the box catalogue that the label programs keep with --catalog.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "box/sqlite_linked.hpp"
#include "host/system/emergency_exit.hpp"
#include "host/system/local_time_zone.hpp"
#include "programs/box/tagbox_run.hpp"

int main(int argc, char** argv)
{
    // A signal removes a half-written export; a write past the file-size
    // limit fails (EFBIG) instead of ending the program.
    host::install_emergency_exit();
    host::settle_local_time_zone();  // before the server's threads
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const bool on_terminal = ::isatty(STDERR_FILENO) == 1;
    return tagbox::run_tagbox(args, box::linked_sqlite(), {std::cout, std::cerr, on_terminal});
}
